/*
 * Answers lookups by scanning kExportForms from the top, and builds the dialog's filter from the
 * same rows. The references and pointers returned lead into that static table, so they stay valid
 * and callers must not free them.
 */
#include "export/export_forms.h"

namespace pellmire {

const ExportFormInfo& FormInfo(ExportForm form) {
  for (const ExportFormInfo& f : kExportForms) {
    if (f.form == form) return f;
  }
  return kExportForms[0];  // every enumerator has a row; a cast-in value falls back to the first
}

const ExportFormInfo* DialogEntry(int filterIndex) {
  for (const ExportFormInfo& f : kExportForms) {
    // Index 9 gives nullptr: Png has a row but no dialog label.
    if (f.dialogLabel != nullptr && static_cast<int>(f.form) == filterIndex) return &f;
  }
  return nullptr;
}

const ExportFormInfo* FormNamed(std::string_view name) {
  for (const ExportFormInfo& f : kExportForms) {
    if (name == f.name) return &f;
  }
  return nullptr;
}

std::string ExportDialogFilter() {
  std::string filter;
  for (const ExportFormInfo& f : kExportForms) {
    if (f.dialogLabel == nullptr) continue;
    if (!filter.empty()) filter += '|';
    filter += std::string(f.dialogLabel) + "|" + f.pattern;
  }
  return filter;
}

}  // namespace pellmire
