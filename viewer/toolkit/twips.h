// Design sizes of the viewer's windows are in twips, 15 to the (logical) pixel.
#pragma once

namespace pellmire {

constexpr int Px(int twips) { return twips / 15; }

}  // namespace pellmire
