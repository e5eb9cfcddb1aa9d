// The window: start-up to the first shown window, and Convert on a 1 MiB source.
// Reports medians; asserts nothing. Run without an audio server, so that opening the
// preview fails at once instead of waiting its 100 ms.
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <vector>

#include "selection.h"
#include "tform1.h"

using namespace eprom::ui;

namespace {
// Takes a copy, so the caller's order is kept. Sorting puts the middle value at size / 2: index 7
// of 15 start-ups, index 15 of 31 conversions. An empty vector has no element to return.
double Mediane(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}
}  // namespace

int main(int argc, char** argv) {
  QElapsedTimer depart;
  depart.start();
  // Set before QApplication is built, because its constructor picks the platform plugin.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("PULSE_SERVER", "unix:/nonexistent/pulse/native");
  QApplication app(argc, argv);
  const double application = depart.nsecsElapsed() / 1e6;
  std::vector<double> demarrages;
  for (int i = 0; i < 15; ++i) {
    QElapsedTimer t;
    t.start();
    // A new window each pass; it is destroyed after its time is stored, so tearing it down is not
    // counted.
    TForm1 f;
    f.show();
    if (!QTest::qWaitForWindowExposed(&f)) return 1;
    demarrages.push_back(t.nsecsElapsed() / 1e6);
  }

  char dossier[] = "/tmp/wav2eprom-bench-XXXXXX";
  if (!::mkdtemp(dossier) || ::chdir(dossier) != 0) return 1;
  const std::uint32_t n = 1048576;
  std::vector<char> o(44 + n, static_cast<char>(0x80));
  // Writes v lowest byte first, as WAV fields need: 11025 is 0x2B11, which gives 11 2B 00 00.
  auto poser32 = [&](std::size_t p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) o[p + i] = static_cast<char>(v >> (8 * i));
  };
  std::copy_n("RIFF", 4, o.begin());
  std::copy_n("WAVEfmt ", 8, o.begin() + 8);
  poser32(16, 16);
  o[20] = 1, o[21] = 0, o[22] = 1, o[23] = 0;
  poser32(24, 11025);
  poser32(28, 11025);
  std::copy_n("data", 4, o.begin() + 36);
  poser32(40, n);
  // The remainder runs from 0 to 60, so samples stay between 98 and 158, around the 8-bit midpoint
  // of 128; i = 1 gives 50, hence 148.
  for (std::uint32_t i = 0; i < n; ++i) o[44 + i] = static_cast<char>(128 + (i * 7919 % 61) - 30);
  std::ofstream("source.wav", std::ios::binary)
      .write(o.data(), static_cast<std::streamsize>(o.size()));

  TForm1 f;
  f.show();
  if (!QTest::qWaitForWindowExposed(&f)) return 1;
  f.CBtypemem->setCurrentIndex(7);
  f.CBtypememChange(f.CBtypemem);
  eprom::ChoisirSource(f, std::string(dossier) + "/source.wav");
  std::vector<double> conversions;
  for (int i = 0; i < 31; ++i) {
    QElapsedTimer t;
    t.start();
    try {
      f.BoutonConvertirClick(f.BoutonConvertir);
    } catch (const std::exception&) {
      // no audio device: the preview does not open
    }
    // A pass that ended in an exception still counts; pending events are handled after the clock
    // is read, outside the measure.
    conversions.push_back(t.nsecsElapsed() / 1e6);
    QCoreApplication::processEvents();
  }
  std::printf("QApplication: %.1f ms\n", application);
  std::printf("window built and first shown: median %.1f ms over %zu\n", Mediane(demarrages),
              demarrages.size());
  std::printf(
      "BoutonConvertirClick, 1 MiB source, 27c080, every option: median %.2f ms, min %.2f, "
      "max %.2f over %zu\n",
      Mediane(conversions), *std::min_element(conversions.begin(), conversions.end()),
      *std::max_element(conversions.begin(), conversions.end()), conversions.size());
  // rmdir takes only an empty folder, so the files go first.
  for (const char* nom : {"source.wav", "EPROM.BIN", "EPROM.WAV"}) std::remove(nom);
  if (::chdir("/") == 0) ::rmdir(dossier);
  return 0;
}
