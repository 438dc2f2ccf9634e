// The export forms in one table: the dialog's eight entries (in their filter order) and the
// converter's own PNG and WebP forms. The dialog's filter string, the dispatch in WriteExport, the
// converter's form names and its usage text are all read from this table, so a form is added
// in one place.
#pragma once

#include <array>
#include <string>
#include <string_view>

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
  Webp = 12,
  AnimatedWebp = 13,
};

// What a form writes: frame K, every frame as numbered files, or every frame in one file.
enum class FormScope { OneFrame, EveryFrame, OneFile };

// How each image is made.
enum class FormWriter { Bmp, Gif89a, Gif87a, AnimationTransparent, AnimationOpaque, Png, PngSheet, Webp, AnimationWebp };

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

inline constexpr std::array<ExportFormInfo, 13> kExportForms = {{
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
    {ExportForm::Webp, nullptr, "*.webp", "webp", FormScope::OneFrame, FormWriter::Webp, ".webp",
     "frame K as a lossless WebP file, index 0 transparent"},
    {ExportForm::AnimatedWebp, nullptr, "*.webp", "anim-webp", FormScope::OneFile, FormWriter::AnimationWebp, ".webp",
     "all frames in one looping lossless WebP animation, index 0 transparent"},
}};

const ExportFormInfo& FormInfo(ExportForm form);
// The form of the dialog's entry at this 1-based filter index; nullptr when there is none.
const ExportFormInfo* DialogEntry(int filterIndex);
// By the converter's name; nullptr when no form has it.
const ExportFormInfo* FormNamed(std::string_view name);
// The dialog's filter: label|pattern pairs of its entries, joined by vertical bars.
std::string ExportDialogFilter();

}  // namespace pellmire
