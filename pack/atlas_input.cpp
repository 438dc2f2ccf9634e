/*
 * Reads a sprite sheet's JSON atlas and turns its entries into input frames. ParseAtlas checks
 * what the JSON alone can show: field types, sizes, and trimmed pixels lying inside their source.
 * CutSheet, called with its result and the decoded sheet, checks the rectangles against the real
 * image. It copies no pixels: each frame only records which part of the shared sheet it shows.
 * Both give up at the first bad entry and return nothing, with the reason in `why`.
 */
#include "pack/atlas_input.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <nlohmann/json.hpp>

namespace pellmire::pack {

namespace {

using Json = nlohmann::ordered_json;

// Thrown by the parser callback to stop a parse that nests too deep; a type of its own keeps it
// apart from the library's exceptions.
struct TooDeep {};

std::string NameOf(std::size_t k, const std::string& name) {
  return "frame " + std::to_string(k + 1) + (name.empty() ? "" : " (\"" + name + "\")");
}

// An entry's field, read or refused with the reason.
class EntryReader {
 public:
  EntryReader(const Json& entry, std::string who) : entry_(entry), who_(std::move(who)) {}

  // A missing field and one that is not an object both give null.
  const Json* Object(const char* key) const {
    const auto it = entry_.find(key);
    return it != entry_.end() && it->is_object() ? &*it : nullptr;
  }

  // A whole number that fits 32 bits, from `object`'s `key`.
  bool Int(const Json& object, const char* objectName, const char* key, std::int32_t& value, std::string& why) const {
    const auto it = object.find(key);
    const std::string field = std::string("\"") + objectName + "\".\"" + key + "\"";
    if (it == object.end()) {
      why = who_ + " has no " + field;
      return false;
    }
    constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min(),
                           kMax = std::numeric_limits<std::int32_t>::max();
    // The library parses numbers without a minus sign as unsigned, so they are tested here and
    // negative ones below. 3000000000 fails both tests, and 12.0 is a floating-point value, so
    // both are refused.
    if (it->is_number_unsigned() && it->get<std::uint64_t>() <= static_cast<std::uint64_t>(kMax)) {
      value = static_cast<std::int32_t>(it->get<std::uint64_t>());
      return true;
    }
    if (it->is_number_integer() && !it->is_number_unsigned() && it->get<std::int64_t>() >= kMin &&
        it->get<std::int64_t>() <= kMax) {
      value = static_cast<std::int32_t>(it->get<std::int64_t>());
      return true;
    }
    why = who_ + ": " + field + " is not a whole number of pixels";
    return false;
  }

  bool Rectangle(const char* objectName, bool withCorner, std::int32_t& x, std::int32_t& y, std::int32_t& w,
                 std::int32_t& h, std::string& why) const {
    const Json* object = Object(objectName);
    if (object == nullptr) {
      why = who_ + " has no \"" + std::string(objectName) + "\" object";
      return false;
    }
    // Without a corner, x and y are left untouched. Negative corners pass here; ReadEntry refuses
    // them for offsets and CutSheet for sheet positions.
    if (withCorner && (!Int(*object, objectName, "x", x, why) || !Int(*object, objectName, "y", y, why))) return false;
    if (!Int(*object, objectName, "w", w, why) || !Int(*object, objectName, "h", h, why)) return false;
    if (w < 0 || h < 0) {
      why = who_ + ": its \"" + std::string(objectName) + "\" is " + std::to_string(w) + " x " + std::to_string(h) +
            " pixels";
      return false;
    }
    return true;
  }

  // A missing or non-boolean field counts as false.
  bool Flag(const char* key) const {
    const auto it = entry_.find(key);
    return it != entry_.end() && it->is_boolean() && it->get<bool>();
  }

  const std::string& Who() const { return who_; }

 private:
  // Only a reference, so the JSON entry must outlive the reader.
  const Json& entry_;
  std::string who_;
};

bool ReadEntry(const Json& json, std::size_t k, std::string name, AtlasEntry& entry, std::string& why) {
  const std::string who = NameOf(k, name);
  if (!json.is_object()) {
    why = who + " is not a JSON object";
    return false;
  }
  // Entries of an array have no key, so their name comes from "filename", if there is one. The
  // reader below gets a freshly built label so that its messages carry this name.
  if (name.empty()) {
    const auto it = json.find("filename");
    if (it != json.end() && it->is_string()) name = it->get<std::string>();
  }
  const EntryReader r(json, NameOf(k, name));
  entry.name = name;
  if (!r.Rectangle("frame", true, entry.x, entry.y, entry.width, entry.height, why)) return false;
  if (r.Flag("rotated")) {
    why = r.Who() + " is rotated in the sheet; pellmire-pack reads frames stored upright";
    return false;
  }
  entry.trimmed = r.Flag("trimmed");
  // An untrimmed entry's source size and offsets stay unset; CutSheet uses them only when trimmed
  // is true.
  if (!entry.trimmed) return true;
  std::int32_t w = 0, h = 0;
  if (!r.Rectangle("sourceSize", false, w, h, entry.sourceWidth, entry.sourceHeight, why)) return false;
  // The w and h read here must be valid but are then dropped: the size that counts is the one from
  // "frame".
  if (!r.Rectangle("spriteSourceSize", true, entry.offsetX, entry.offsetY, w, h, why)) return false;
  // Offset 10 and width 30 fit a source 40 wide but not one 39 wide. The sums are 64-bit because
  // two large 32-bit values could overflow.
  if (entry.offsetX < 0 || entry.offsetY < 0 || std::int64_t{entry.offsetX} + entry.width > entry.sourceWidth ||
      std::int64_t{entry.offsetY} + entry.height > entry.sourceHeight) {
    why = r.Who() + ": its " + std::to_string(entry.width) + " x " + std::to_string(entry.height) + " pixels at " +
          std::to_string(entry.offsetX) + ", " + std::to_string(entry.offsetY) + " lie outside its " +
          std::to_string(entry.sourceWidth) + " x " + std::to_string(entry.sourceHeight) + " source";
    return false;
  }
  return true;
}

// nlohmann's message without its "[json.exception.parse_error.101] " tag.
std::string ParseMessage(const char* what) {
  std::string text = what;
  if (text.starts_with("[json.exception.")) {
    const std::size_t end = text.find("] ");
    if (end != std::string::npos) text.erase(0, end + 2);
  }
  return text;
}

}  // namespace

std::optional<Atlas> ParseAtlas(std::string_view text, std::string& why) {
  if (text.size() > kMaxAtlasBytes) {
    why = "the atlas is larger than " + std::to_string(kMaxAtlasBytes >> 20) + " MB";
    return std::nullopt;
  }
  Json json;
  try {
    // Returning false would only discard a value and parse on, so going too deep has to throw.
    const Json::parser_callback_t depth = [](int level, Json::parse_event_t, Json&) {
      if (level > kMaxAtlasDepth) throw TooDeep{};
      return true;
    };
    json = Json::parse(text.begin(), text.end(), depth);
  } catch (const TooDeep&) {
    why = "the atlas nests deeper than " + std::to_string(kMaxAtlasDepth) + " levels";
    return std::nullopt;
  } catch (const Json::exception& e) {
    why = "the atlas is not valid JSON: " + ParseMessage(e.what());
    return std::nullopt;
  } catch (const std::bad_alloc&) {
    why = "there is not enough memory to read the atlas";
    return std::nullopt;
  }
  const auto frames = json.is_object() ? json.find("frames") : json.end();
  if (frames == json.end() || (!frames->is_array() && !frames->is_object())) {
    why = "it is not a sprite-sheet atlas: it has no \"frames\" array or object";
    return std::nullopt;
  }
  if (frames->size() > static_cast<std::size_t>(kMaxSprFrames)) {
    why = "the atlas lists " + std::to_string(frames->size()) + " frames; an SPR file holds at most " +
          std::to_string(kMaxSprFrames);
    return std::nullopt;
  }
  Atlas atlas;
  std::size_t k = 0;
  // ordered_json keeps an object's keys in file order, so the frames are numbered as the atlas
  // lists them.
  for (auto it = frames->begin(); it != frames->end(); ++it, ++k) {
    AtlasEntry entry;
    // key() may be called only when iterating an object; on an array the library throws.
    if (!ReadEntry(*it, k, frames->is_object() ? it.key() : std::string(), entry, why)) return std::nullopt;
    atlas.entries.push_back(std::move(entry));
  }
  // The root is known to be an object here, since any other has no "frames" and was refused above.
  const auto meta = json.find("meta");
  if (meta != json.end() && meta->is_object()) {
    const auto image = meta->find("image");
    if (image != meta->end() && image->is_string()) atlas.image = image->get<std::string>();
  }
  return atlas;
}

std::optional<DecodedInput> CutSheet(DecodedInput sheet, const Atlas& atlas, std::string& why) {
  DecodedInput out;
  // The sheet must hold at least one frame, or at(0) throws. Its first frame is moved out, so the
  // code below reads the image through out.sheet.
  out.sheet = std::move(sheet.frames.at(0));
  out.tables = std::move(sheet.tables);
  out.hold = std::move(sheet.hold);
  const InputFrame& image = out.sheet;
  try {
    for (std::size_t k = 0; k < atlas.entries.size(); ++k) {
      const AtlasEntry& e = atlas.entries[k];
      // Zero-sized rectangles pass, even right on the sheet's edge: on a 128-wide sheet x = 128
      // with width 0 fits, with width 1 it does not.
      if (e.x < 0 || e.y < 0 || std::int64_t{e.x} + e.width > image.width ||
          std::int64_t{e.y} + e.height > image.height) {
        why = NameOf(k, e.name) + ": its rectangle of " + std::to_string(e.width) + " x " + std::to_string(e.height) +
              " pixels at " + std::to_string(e.x) + ", " + std::to_string(e.y) + " lies outside the " +
              std::to_string(image.width) + " x " + std::to_string(image.height) + " sheet";
        return std::nullopt;
      }
      InputFrame& frame = out.frames.emplace_back();
      frame.name = NameOf(k, e.name);
      frame.truecolour = image.truecolour;
      frame.table = 0;
      // A trimmed frame regains its full size: 20 x 30 pixels at offset 6, 2 of a 32 x 32 source
      // make a 32 x 32 frame whose part covers only those pixels.
      frame.width = e.trimmed ? e.sourceWidth : e.width;
      frame.height = e.trimmed ? e.sourceHeight : e.height;
      frame.part = SheetPart{e.x, e.y, e.width, e.height, e.trimmed ? e.offsetX : 0, e.trimmed ? e.offsetY : 0};
    }
  } catch (const std::bad_alloc&) {
    why = "there is not enough memory to read the atlas";
    return std::nullopt;
  }
  return out;
}

}  // namespace pellmire::pack
