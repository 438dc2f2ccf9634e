// What an export's images take beside the frames: the reader's budget counts the frames as
// drawn, which is what every form writes at scale 1, but an option can make more (--scale, a sheet
// whose cells are all as large as the largest frame). The same budget bounds what is made, so a
// file of kilobytes never makes gigabytes.
#pragma once

#include <cstdint>
#include <string>

#include "export/write_export.h"
#include "sprite/frame_source.h"

namespace pellmire {

// The cells of the job's images in all: the PNG forms' images at their scale (frame K, every
// frame, or the whole sheet); 0 for the other forms, whose images are the frames as drawn.
std::uint64_t MadeBytes(const ExportJob& job, const FrameSource& frames);

// "" when the job's images fit `budget` bytes, else the reader's budget reason for them ("The
// frames would take 4 GB of memory; the limit is 1 GB.").
std::string MadeBytesProblem(const ExportJob& job, const FrameSource& frames, std::uint64_t budget);

}  // namespace pellmire
