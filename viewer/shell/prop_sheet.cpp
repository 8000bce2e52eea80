#include "viewer/shell/prop_sheet.h"

#include "viewer/shell/control_id.h"

CKDXPlaceholderPage::CKDXPlaceholderPage(int templateId, QWidget* parent)
    : kdx::viewer::PropertyPage(parent), templateId_(templateId) {
    kdx::viewer::SetControlId(this, templateId);
}

bool CKDXPlaceholderPage::OnSetActive() {
    ++activations_;
    return true;
}

CKDXPropSheet::CKDXPropSheet(const QString& caption, QWidget* parent, int firstPage)
    : kdx::viewer::PropertySheet(false, parent), caption_(caption), firstPage_(firstPage) {}
