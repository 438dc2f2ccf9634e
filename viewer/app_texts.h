// Window captions and other fixed texts shared by the viewer's windows.
#pragma once

namespace pellmire {

inline constexpr const char* kAppTitle = "Pellmire - Viewer Spr";
inline constexpr const char* kStartCaption = "Quarvel Pellmire Spr";
inline constexpr const char* kLoadingCaption = "Pellmire - Viewer Spr - Loading";
inline constexpr const char* kWritingCaption = "Pellmire - Viewer Spr - Writting";

}  // namespace pellmire
