// The export forms in one table: the dialog's eight entries (in their filter order) and the
// converter's own PNG forms. The dialog's filter string, the dispatch in WriteExport, the
// converter's form names and its usage text are all read from this table, so a form is added
// in one place.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "export/frame_source.h"
#include "export/gif_encoder.h"
#include "export/write_result.h"
#include "sprite/spr_records.h"

namespace pellmire {

// The forms. 1 to 8 are the entries of the export dialog by their 1-based filter index.
enum class ExportForm : int {
  Bitmap = 1,
  GifTransparent = 2,
  GifNonTransparent = 3,
  AllBitmap = 4,
  AllGifTransparent = 5,
  AllGifNonTransparent = 6,
  AnimatedTransparent = 7,
  AnimatedNonTransparent = 8,
  Png = 9,
  AllPng = 10,
  SheetPng = 11,
};

// What a form writes: frame K, every frame as numbered files, or every frame in one file.
enum class FormScope { OneFrame, EveryFrame, OneFile };

// How each image is made.
enum class FormWriter { Bmp, Gif89a, Gif87a, AnimationTransparent, AnimationOpaque, Png, PngSheet };

struct ExportFormInfo {
  ExportForm form;
  const char* dialogLabel;  // nullptr: the converter's only
  const char* pattern;      // the dialog's pattern
  const char* name;         // the converter's name for it
  FormScope scope;
  FormWriter writer;
  const char* extension;    // of every file it writes (the sheet's JSON aside)
  const char* help;         // the converter's usage line
};

inline constexpr std::array<ExportFormInfo, 11> kExportForms = {{
    {ExportForm::Bitmap, "Bitmap ", "*.bmp", "bmp", FormScope::OneFrame, FormWriter::Bmp, ".bmp",
     "frame K as an 8-bit BMP file"},
    {ExportForm::GifTransparent, "Gif Transparent (GIF89a)", "*.gif", "gif89a", FormScope::OneFrame,
     FormWriter::Gif89a, ".gif", "frame K as a GIF89a file, palette index 0 transparent"},
    {ExportForm::GifNonTransparent, "Gif Non Transparent (GIF87a)", "*.gif", "gif87a", FormScope::OneFrame,
     FormWriter::Gif87a, ".gif", "frame K as a GIF87a file"},
    {ExportForm::AllBitmap, "All - Bitmap ", "*.bmp", "all-bmp", FormScope::EveryFrame, FormWriter::Bmp, ".bmp",
     "every frame as OUTPUT less its last four characters, -01.bmp, -02.bmp, ..."},
    {ExportForm::AllGifTransparent, "All - Gif Transparent (GIF89a)", "*.gif", "all-gif89a", FormScope::EveryFrame,
     FormWriter::Gif89a, ".gif", "every frame the same way, as transparent GIF89a files (-01.gif, ...)"},
    {ExportForm::AllGifNonTransparent, "All - Gif Non Transparent (GIF87a)", "*.gif", "all-gif87a",
     FormScope::EveryFrame, FormWriter::Gif87a, ".gif", "every frame the same way, as GIF87a files"},
    {ExportForm::AnimatedTransparent, "All- Gif Animated Transparent", "*.gif", "anim-transparent",
     FormScope::OneFile, FormWriter::AnimationTransparent, ".gif",
     "all frames in one looping GIF89a animation, index 0 transparent"},
    {ExportForm::AnimatedNonTransparent, "All - Gif Animated Non Transparent", "*.gif", "anim-opaque",
     FormScope::OneFile, FormWriter::AnimationOpaque, ".gif", "all frames in one looping GIF89a animation"},
    {ExportForm::Png, nullptr, "*.png", "png", FormScope::OneFrame, FormWriter::Png, ".png",
     "frame K as an indexed PNG file, index 0 transparent"},
    {ExportForm::AllPng, nullptr, "*.png", "all-png", FormScope::EveryFrame, FormWriter::Png, ".png",
     "every frame as numbered PNG files (-01.png, ...)"},
    {ExportForm::SheetPng, nullptr, "*.png", "sheet-png", FormScope::OneFile, FormWriter::PngSheet, ".png",
     "every frame in one PNG sheet, with a JSON file of where each frame lies"},
}};

const ExportFormInfo& FormInfo(ExportForm form);
// The form of the dialog's entry at this 1-based filter index; nullptr when there is none.
const ExportFormInfo* DialogEntry(int filterIndex);
// By the converter's name; nullptr when no form has it.
const ExportFormInfo* FormNamed(std::string_view name);
// The dialog's filter: label|pattern pairs of its entries, joined by vertical bars.
std::string ExportDialogFilter();

// How the PNG forms draw: index 0 transparent or kept visible, and enlarged N times.
struct PngOptions {
  bool opaque = false;
  std::int32_t scale = 1;  // 1 to 16
};

struct ExportJob {
  ExportForm form = ExportForm::Bitmap;
  std::string path;               // the chosen path; batch files are named from it
  std::int32_t currentFrame = 1;  // K, 1-based: the frame the single-frame forms write
  std::int32_t count = 0;         // frames the batch and animated forms write (the ExportCount)
  PngOptions png{};
  // Threads that encode frames side by side; the bytes never depend on it.
  std::int32_t threads = 1;
  // Numbered files are written by the thread that made them, not in frame order by the calling
  // thread: faster where every file waits for its sync, but a failure may then find a few later
  // files already written. The failure reported, and the files reported before it, are the same.
  bool filesOnWorkers = false;
};

// Called with each path once its file is complete.
using FileWrittenSink = std::function<void(const std::string& path)>;

// Writes the job's files from the frames as they are now. A batch stops at its first failure,
// which is returned; the files written before it stay. `yield`, when set, runs on the calling
// thread before every frame of an animation.
WriteResult WriteExport(GifEncoderState& gif, const SprHeader& header, const SprFrames& frames, const ExportJob& job,
                        const std::function<void()>& yield, const FileWrittenSink& written);
// The same from frames had one at a time (decoded from the file as they are written, say).
WriteResult WriteExport(GifEncoderState& gif, const SprHeader& header, const FrameSource& frames, const ExportJob& job,
                        const std::function<void()>& yield, const FileWrittenSink& written);

}  // namespace pellmire
