// pellmire-export: the command-line converter.
#include <iostream>
#include <string>
#include <vector>

#include "app/converter_export.h"
#include "app/converter_info.h"
#include "export/temp_files.h"

namespace {

constexpr const char* kUsage =
    "usage: pellmire-export --info FILE.spr\n"
    "       pellmire-export --form FORM [--frame K] [--max-decoded SIZE] INPUT.spr OUTPUT\n"
    "  --info   print the frame count, whether the file has a palette, and each frame's size\n"
    "  --form   what to write, by name or by the export dialog's number:\n"
    "             1 bmp               frame K as an 8-bit BMP file\n"
    "             2 gif89a            frame K as a GIF89a file, palette index 0 transparent\n"
    "             3 gif87a            frame K as a GIF87a file\n"
    "             4 all-bmp           every frame as OUTPUT less its last four characters, -01.bmp, -02.bmp, ...\n"
    "             5 all-gif89a        every frame the same way, as transparent GIF89a files (-01.gif, ...)\n"
    "             6 all-gif87a        every frame the same way, as GIF87a files\n"
    "             7 anim-transparent  all frames in one looping GIF89a animation, index 0 transparent\n"
    "             8 anim-opaque       all frames in one looping GIF89a animation\n"
    "  --frame  the frame the single-frame forms write, from 1 (default 1)\n"
    "  --max-decoded  refuse a sprite whose frames would take more than SIZE bytes of memory\n"
    "           (units K, M, G of 1024; default 1G); it also bounds what an export writes\n"
    "OUTPUT - writes the one file of forms 1, 2, 3, 7 and 8 to standard output.\n"
    "Prints each file written. Exit code 0 on success, 1 when the input cannot be read or a file\n"
    "cannot be written, 2 on bad arguments.\n";

}  // namespace

// Tries --info first, then treats the arguments as an export command. Exit code 2 goes with the
// usage text on standard error, whether the arguments were refused by the parser or by RunExport.
int main(int argc, char** argv) {
  // This has to come before any export starts, so that the handlers are in place when the first
  // temporary file is created.
  pellmire::InstallTempFileCleanup();  // SIGINT, SIGTERM, SIGHUP remove temporary files; SIGXFSZ is a write error
  const std::vector<std::string> args(argv + 1, argv + argc);
  // --info is recognised only as the first of exactly two arguments. With any other count it
  // reaches ParseExportArgs, which refuses it as an unknown option.
  if (args.size() == 2 && args[0] == "--info") return pellmire::app::PrintSpriteInfo(args[1], std::cout, std::cerr);
  std::string error;
  const auto parsed = pellmire::app::ParseExportArgs(args, error);
  if (!parsed) {
    // With no arguments at all the usage text is printed alone, without the parser's complaint
    // about a missing --form.
    if (!args.empty()) std::cerr << "pellmire-export: " << error << '\n';
    std::cerr << kUsage;
    return 2;
  }
  const int code = pellmire::app::RunExport(*parsed, std::cout, std::cerr);
  // Code 2 means the sprite was read but the request does not fit it or its output, such as frame
  // 9 of 4. The reason is already on standard error; code 1 gets no usage text.
  if (code == 2) std::cerr << kUsage;
  return code;
}
