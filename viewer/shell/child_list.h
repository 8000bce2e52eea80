// An ordered list of MDI child windows of one kind (viewers, graph
// frames). Each window's number is its 1-based position; removing one gives
// every later window a number one lower.
#pragma once

#include <functional>
#include <vector>

#include <QMdiSubWindow>
#include <QPointer>

namespace kdx::viewer {

template <class Frame>
class ChildList {
public:
    struct Entry {
        QPointer<QMdiSubWindow> window;
        Frame* frame = nullptr;  // owned by the window
        // The window's address, compared only: a window in its destruction
        // is no longer a sub-window to look at.
        const QObject* id = nullptr;
    };

    int Count() const { return static_cast<int>(entries_.size()); }
    bool Empty() const { return entries_.empty(); }
    const std::vector<Entry>& Entries() const { return entries_; }
    // Window n (1-based), null outside 1..Count().
    Frame* At(int n) const { return InRange(n) ? entries_[static_cast<size_t>(n - 1)].frame : nullptr; }
    QMdiSubWindow* WindowAt(int n) const { return InRange(n) ? entries_[static_cast<size_t>(n - 1)].window : nullptr; }
    // The number of the entry whose sub-window this is; 0 when none.
    int NumberOf(const QObject* window) const {
        if (!window) return 0;
        for (size_t i = 0; i < entries_.size(); ++i)
            if (entries_[i].id == window) return static_cast<int>(i) + 1;
        return 0;
    }
    Frame* Of(const QMdiSubWindow* window) const { return At(NumberOf(window)); }

    // Appends and returns the new window's number.
    int Append(QMdiSubWindow* window, Frame* frame) {
        entries_.push_back({window, frame, window});
        return Count();
    }
    // Forgets the frame of entry n (deleted with its window).
    void Forget(int n) {
        if (InRange(n)) entries_[static_cast<size_t>(n - 1)] = Entry{};
    }
    // Takes entry n out and hands every later frame its new number.
    Entry Take(int n, const std::function<void(Frame&, int)>& renumber) {
        if (!InRange(n)) return Entry{};
        const Entry taken = entries_[static_cast<size_t>(n - 1)];
        entries_.erase(entries_.begin() + (n - 1));
        for (int i = n; i <= Count(); ++i)
            if (Frame* frame = entries_[static_cast<size_t>(i - 1)].frame) renumber(*frame, i);
        return taken;
    }
    void Clear() { entries_.clear(); }

private:
    bool InRange(int n) const { return n >= 1 && n <= Count(); }
    std::vector<Entry> entries_;
};

}  // namespace kdx::viewer
