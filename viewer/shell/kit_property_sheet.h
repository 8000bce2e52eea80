// A property sheet: pages on tabs with the page protocol the dialogs rely
// on. A page is told when it becomes active (it may refresh its controls
// from the camera) and asked before it is left (it may refuse, keeping
// itself shown); a page marks itself modified, which enables Apply; Apply
// asks every page that has been shown to apply its changes.
#pragma once

#include <vector>

#include <QWidget>

class QPushButton;
class QStackedWidget;
class QTabBar;

namespace kdx::viewer {

class PropertySheet;

class PropertyPage : public QWidget {
    Q_OBJECT
public:
    explicit PropertyPage(QWidget* parent = nullptr) : QWidget(parent) {}

    // The page is about to be shown; false keeps it from being shown.
    virtual bool OnSetActive() { return true; }
    // The page is about to be left; false keeps it shown.
    virtual bool OnKillActive() { return true; }
    // Applies the page's changes; false stops the apply at this page.
    virtual bool OnApply() { return true; }

    void SetModified(bool modified = true);
    bool IsModified() const { return modified_; }
    PropertySheet* Sheet() const { return sheet_; }

private:
    friend class PropertySheet;
    PropertySheet* sheet_ = nullptr;
    bool modified_ = false;
    bool activated_ = false;
};

class PropertySheet : public QWidget {
    Q_OBJECT
public:
    // With an Apply button (id 12321) or without (a sheet in a bar).
    explicit PropertySheet(bool applyButton = false, QWidget* parent = nullptr);

    // The sheet shows the page; the page stays owned by the sheet.
    int AddPage(PropertyPage* page, const QString& title);
    int GetPageCount() const { return static_cast<int>(pages_.size()); }
    PropertyPage* GetPage(int index) const;
    int GetActiveIndex() const { return active_; }
    PropertyPage* GetActivePage() const { return GetPage(active_); }

    // Leaves the active page (when it agrees) and shows page `index`;
    // false when refused or out of range.
    bool SetActivePage(int index);
    // Asks the active page to be left, then every page shown so far to
    // apply; modified marks are cleared when all agree.
    bool Apply();
    bool IsModified() const;

    QTabBar* TabBar() const { return tabs_; }

signals:
    void pageActivated(int index);

private:
    friend class PropertyPage;
    void ModifiedChanged();

    QTabBar* tabs_;
    QStackedWidget* stack_;
    QPushButton* apply_ = nullptr;
    std::vector<PropertyPage*> pages_;
    int active_ = -1;
    bool switching_ = false;
};

}  // namespace kdx::viewer
