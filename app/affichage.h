// Starting without a display: the toolkit would abort with its own English text.
#pragma once

namespace eprom::app {

// Watches the toolkit's messages while the application object is built: a fatal one
// (no display, no platform) prints what is missing, in French, and ends the program with
// exit status 1. The other messages of that moment are passed on once it has started.
void SurveillerDemarrage();
void FinDuDemarrage();

}  // namespace eprom::app
