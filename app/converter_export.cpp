/*
 * Turns the words of an export command into checked settings and carries them out. ParseExportArgs
 * settles all it can from the text alone and reports a refusal through its error string. RunExport
 * then opens the sprite, makes the checks that need the frame count, and hands a single job to
 * WriteExport. Its own failures become an exit code plus a reason on err.
 */
#include "app/converter_export.h"

#include <array>
#include <charconv>
#include <new>
#include <ostream>

#include "app/converter_open.h"
#include "export/export_forms.h"
#include "export/gif_encoder.h"
#include "export/replacing_file.h"
#include "sprite/byte_size.h"
#include "sprite/spr_reader.h"

namespace pellmire::app {

namespace {

struct FormName {
  const char* name;
  ExportForm form;
};

// Only names are looked up here. The numbers 1 to 8 bypass the table and are cast straight to
// ExportForm, so a new form needs an entry here and a wider range in ParseExportForm.
constexpr std::array<FormName, 8> kFormNames = {{
    {"bmp", ExportForm::Bitmap},
    {"gif89a", ExportForm::GifTransparent},
    {"gif87a", ExportForm::GifNonTransparent},
    {"all-bmp", ExportForm::AllBitmap},
    {"all-gif89a", ExportForm::AllGifTransparent},
    {"all-gif87a", ExportForm::AllGifNonTransparent},
    {"anim-transparent", ExportForm::AnimatedTransparent},
    {"anim-opaque", ExportForm::AnimatedNonTransparent},
}};

bool IsSingleFrame(ExportForm form) {
  return form == ExportForm::Bitmap || form == ExportForm::GifTransparent || form == ExportForm::GifNonTransparent;
}

// The whole text has to be one number: "", "12x", "+3" and values beyond 32 bits give nullopt.
// "-3" does parse, so callers test the range themselves.
std::optional<std::int32_t> ParseNumber(std::string_view text) {
  std::int32_t n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return n;
}

}  // namespace

std::optional<ExportForm> ParseExportForm(std::string_view text) {
  for (const FormName& f : kFormNames) {
    if (text == f.name) return f.form;
  }
  const auto n = ParseNumber(text);
  if (n && *n >= 1 && *n <= 8) return static_cast<ExportForm>(*n);
  return std::nullopt;
}

std::optional<ExportArgs> ParseExportArgs(const std::vector<std::string>& args, std::string& error) {
  ExportArgs parsed;
  bool haveForm = false;
  bool haveFrame = false;
  std::vector<std::string> files;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--max-decoded") {
      // A missing value and an unreadable size end in the same message. Unlike --form and --frame,
      // this option may be repeated, and the last size wins.
      const auto size = i + 1 < args.size() ? ParseByteSize(args[i + 1]) : std::nullopt;
      if (!size) {
        error = "--max-decoded needs a size such as 1G or 512M";
        return std::nullopt;
      }
      parsed.maxDecoded = *size;
      ++i;
    } else if (a == "--form" || a == "--frame") {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return std::nullopt;
      }
      const std::string& value = args[++i];
      if (a == "--form") {
        const auto form = ParseExportForm(value);
        // A repeated --form is reported as a repeat even when its second value is also unknown,
        // because haveForm picks the message.
        if (!form || haveForm) {
          error = haveForm ? "--form given twice" : "unknown form \"" + value + "\"";
          return std::nullopt;
        }
        parsed.form = *form;
        haveForm = true;
      } else {
        const auto k = ParseNumber(value);
        if (!k || *k < 1 || haveFrame) {
          error = haveFrame ? "--frame given twice" : "--frame needs a frame number from 1, not \"" + value + "\"";
          return std::nullopt;
        }
        parsed.frame = *k;
        haveFrame = true;
      }
    } else if (a.size() > 1 && a[0] == '-' && a != "-") {
      // A lone "-" never gets here: it is one character long, so it is collected as a file name
      // and can stand for standard output.
      error = "unknown option " + a;
      return std::nullopt;
    } else {
      files.push_back(a);
    }
  }
  if (!haveForm) {
    error = "--form is missing";
    return std::nullopt;
  }
  // This waits until the loop is over because --frame may come before --form. haveFrame is needed
  // because an explicit "--frame 1" looks the same as the default in parsed.frame.
  if (haveFrame && !IsSingleFrame(parsed.form)) {
    error = "--frame applies to the single-frame forms bmp, gif89a and gif87a only";
    return std::nullopt;
  }
  if (files.size() != 2 || files[0].empty() || files[1].empty()) {
    error = "give one input sprite and one output file";
    return std::nullopt;
  }
  parsed.input = files[0];
  parsed.output = files[1];
  return parsed;
}

int RunExport(const ExportArgs& args, std::ostream& out, std::ostream& err) {
  SprHeader header;
  SprFrames frames;
  // A wrong signature ends here too, although it opens as an empty sprite. OpenInput has been
  // given err for the reason, so nothing is added.
  if (OpenInput(args.input, header, frames, err, OpenLimits{args.maxDecoded}) != InputOutcome::Sprite) return 1;

  // Only the upper bound is tested, since ParseExportArgs has already refused frames below 1. A
  // sprite with no frames fails here even for the default frame 1.
  if (IsSingleFrame(args.form) && args.frame > header.Count) {
    err << "pellmire-export: there is no frame " << args.frame << ": the sprite has " << header.Count
        << (header.Count == 1 ? " frame\n" : " frames\n");
    return 2;
  }
  // "-" is standard output, for the forms that write one file; the file list then stays off it.
  const bool toStdout = args.output == "-";
  if (toStdout && !IsSingleFrame(args.form) && args.form != ExportForm::AnimatedTransparent &&
      args.form != ExportForm::AnimatedNonTransparent) {
    err << "pellmire-export: \"-\" (standard output) takes the forms that write one file only\n";
    return 2;
  }
  GifEncoderState gif;
  const ExportJob job{args.form, toStdout ? std::string(kStandardOutputTarget) : args.output, args.frame, header.Count};
  WriteResult result;
  const FolderSyncBatch syncs;  // numbered files: one folder sync at the end, not one per file
  try {
    result = WriteExport(gif, header, frames, job, {}, [&](const std::string& path) {
      if (!toStdout) out << path << '\n';
    });
  } catch (const std::bad_alloc&) {
    // The budget keeps every image small enough; a machine short of memory still gets a reason.
    result = WriteResult::Failure(args.output, "Not enough memory");
  }
  // Write errors and the out-of-memory case caught above both arrive as a failed result and share
  // this exit.
  if (!result.ok) {
    err << WriteErrorMessage(result).text << '\n';
    return 1;
  }
  return 0;
}

}  // namespace pellmire::app
