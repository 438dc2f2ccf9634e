// The main window as the Export command's host: its dialog, caption, file toolbar, frame counter
// and sprite.
#pragma once

#include "export/export_command.h"

namespace pellmire {

class Spr;

class SprExportHost final : public ExportHost {
 public:
  explicit SprExportHost(Spr& window) : window_(window) {}

  SaveDialogAnswer ShowSaveDialog(const std::string& title, const std::string& filter) override;
  void SetCaption(const std::string& caption) override;
  void SetFileButtonEnabled(int index, bool enabled) override;
  int CurrentFrame() const override;
  const SprHeader& Header() const override;
  SprFrames& Frames() override;
  std::int32_t& ExportCount() override;
  void ProcessEvents() override;
  void ShowWarning(const std::string& title, const std::string& text) override;

 private:
  Spr& window_;
};

}  // namespace pellmire
