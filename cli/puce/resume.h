// The block that follows a successful conversion's report.
#pragma once

#include <string>

#include "image.h"

// "== Image EPROM ==", then the size, the duration and the checksums of the image.
std::string ResumeImage(const eprom::ImageEprom& image);
