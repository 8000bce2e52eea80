// A window id (HWND) bound to a Qt object on the user-interface thread.
// Messages posted to the id from any thread are queued and handled there by
// the binding's handler, in order, from the Qt event loop; a message sent to
// the id runs the handler at once on the user-interface thread (a sender on
// another thread waits for it). Worker threads should post: a thread that
// sends while the user-interface thread waits for it deadlocks, as it would
// with any window.
//
// The owner of the binding unbinds it before it goes away (Unbind(), or the
// binding's destructor when it is a member declared after everything its
// handler uses). After Unbind the id is dead: posts to it fail and queued
// messages are dropped unhandled.
#pragma once

#include <functional>
#include <memory>

#include <QObject>

#include "platform/window_messages.h"

class QEvent;

namespace kdx::viewer {

class QtWindowBinding : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<LRESULT(UINT msg, WPARAM wParam, LPARAM lParam)>;

    // Binds a fresh id; the binding lives on the calling (user-interface)
    // thread.
    explicit QtWindowBinding(Handler handler, QObject* parent = nullptr);
    ~QtWindowBinding() override;

    HWND Hwnd() const { return hwnd_; }
    bool IsBound() const { return hwnd_ != 0; }
    void SetHandler(Handler handler);

    // A post of `msg` whose wParam and lParam equal those of one still
    // queued is dropped (a frame notification the window has not drawn yet
    // needs no second one).
    void SetCoalesced(UINT msg);

    // Messages queued and not yet handled.
    size_t PendingCount() const;

    // Kills the id now (the destructor then does nothing).
    void Unbind();

protected:
    bool event(QEvent* event) override;

private:
    class Sink;
    std::shared_ptr<Sink> sink_;
    HWND hwnd_ = 0;
};

}  // namespace kdx::viewer
