// wav2eprom-cli preparer: any recording to an 8-bit mono WAV that the converter accepts.
#pragma once

int Preparer(int argc, char** argv);
