// The commands that work from a chip's side: read back, verify, several messages.
#pragma once

// wav2eprom-cli extraire: a chip's content as a WAV file to listen to.
int Extraire(int argc, char** argv);
// wav2eprom-cli verifier: a chip's content against the image burnt into it.
int Verifier(int argc, char** argv);
// wav2eprom-cli assembler: several messages into one image, one bank each.
int Assembler(int argc, char** argv);
