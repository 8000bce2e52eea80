/*
 * Shows a set of pages behind a tab bar and lets the pages decide whether the user may leave,
 * enter or apply them. Tab clicks, added pages and failed applies all go through SetActivePage,
 * which keeps active_, the stack and the tab bar in step. Tabs, stack entries and pages_ are
 * appended together, so one index serves all three. While the sheet moves the tabs itself,
 * switching_ keeps the tab handler from treating that as a click.
 */
#include "viewer/shell/kit_property_sheet.h"

#include "viewer/shell/language_texts.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace kdx::viewer {

void PropertyPage::SetModified(bool modified) {
    modified_ = modified;
    // A page not yet added has no sheet and just keeps its flag.
    if (sheet_) sheet_->ModifiedChanged();
}

PropertySheet::PropertySheet(bool applyButton, QWidget* parent)
    : QWidget(parent), tabs_(new QTabBar(this)), stack_(new QStackedWidget(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tabs_);
    layout->addWidget(stack_, 1);
    if (applyButton) {
        apply_ = new QPushButton(tr("Apply"), this);
        apply_->setObjectName(QStringLiteral("12321"));
        apply_->setEnabled(false);
        auto* buttons = new QHBoxLayout();
        buttons->addStretch(1);
        buttons->addWidget(apply_);
        layout->addLayout(buttons);
        connect(apply_, &QPushButton::clicked, this, [this] { Apply(); });
    }
    connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
        if (switching_ || index == active_) return;
        int wanted = index;
        // The tab bar has moved already; put it back until the pages agree.
        switching_ = true;
        // If a page refuses the change, the bar already shows the right tab; if they agree,
        // SetActivePage moves it again.
        tabs_->setCurrentIndex(active_);
        switching_ = false;
        SetActivePage(wanted);
    });
}

int PropertySheet::AddPage(PropertyPage* page, const QString& title) {
    page->sheet_ = this;
    pages_.push_back(page);
    stack_->addWidget(page);
    // The first tab added to an empty bar becomes current and emits currentChanged, which must not
    // activate the page here.
    switching_ = true;
    tabs_->addTab(TemplateTitle(page, title));
    switching_ = false;
    int index = GetPageCount() - 1;
    // If the first page refuses activation, active_ stays negative and the next added page is
    // tried.
    if (active_ < 0) SetActivePage(index);
    return index;
}

PropertyPage* PropertySheet::GetPage(int index) const {
    return index >= 0 && index < GetPageCount() ? pages_[static_cast<size_t>(index)] : nullptr;
}

bool PropertySheet::SetActivePage(int index) {
    PropertyPage* next = GetPage(index);
    if (!next) return false;
    // Selecting the active page again does not ask it to give up activation.
    if (PropertyPage* current = GetActivePage(); current && index != active_ && !current->OnKillActive())
        return false;
    if (!next->OnSetActive()) return false;
    next->activated_ = true;
    active_ = index;
    stack_->setCurrentWidget(next);
    switching_ = true;
    tabs_->setCurrentIndex(index);
    switching_ = false;
    emit pageActivated(index);
    return true;
}

bool PropertySheet::Apply() {
    // The visible page gets its chance to refuse, for example over bad input, before any page
    // applies.
    if (PropertyPage* current = GetActivePage(); current && !current->OnKillActive()) return false;
    for (int i = 0; i < GetPageCount(); ++i) {
        PropertyPage* page = pages_[static_cast<size_t>(i)];
        // A page that was never shown is not asked to apply.
        if (!page->activated_) continue;
        if (!page->OnApply()) {
            // Brings the refusing page to the front. If page 1 of 0 to 2 refuses, page 0 has
            // already applied, page 2 is not asked, and all modified flags stay set.
            SetActivePage(i);
            return false;
        }
    }
    // Flags are cleared directly so that the button is updated once, after the last page.
    for (PropertyPage* page : pages_) page->modified_ = false;
    ModifiedChanged();
    return true;
}

bool PropertySheet::IsModified() const {
    for (PropertyPage* page : pages_)
        if (page->modified_) return true;
    return false;
}

void PropertySheet::ModifiedChanged() {
    // apply_ is tested because a sheet built without the button has none.
    if (apply_) apply_->setEnabled(IsModified());
}

}  // namespace kdx::viewer
