/*
 * Holds one process-wide services pointer behind a mutex and routes the message box and
 * window-enabling calls through it, with fixed answers when it is null. The mutex covers only the
 * copying or replacing of the pointer, so a service call, even a long modal one, does not block
 * others from fetching it.
 */
#include "platform/ui_services.h"

#include <mutex>
#include <utility>

namespace kdx {

namespace {

std::mutex g_mutex;
std::shared_ptr<UiServices> g_services;

}  // namespace

void InstallUiServices(std::shared_ptr<UiServices> services) {
    std::lock_guard<std::mutex> lock(g_mutex);
    // Can destroy the previous services while the mutex is held, so their destructor must not
    // install or fetch services.
    g_services = std::move(services);
}

std::shared_ptr<UiServices> GetUiServices() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_services;
}

// The previous services are read before the new ones go in. Nested objects must end in reverse
// order, or an older set comes back too early.
ScopedUiServices::ScopedUiServices(std::shared_ptr<UiServices> services)
    : previous_(GetUiServices()) {
    InstallUiServices(std::move(services));
}

ScopedUiServices::~ScopedUiServices() { InstallUiServices(std::move(previous_)); }

}  // namespace kdx

int MessageBox(HWND owner, const char* text, const char* caption, UINT style) {
    // The low four bits hold the button set: 0x34, Yes/No with an icon, gives 4.
    const bool yesNo = (style & 0xF) == MB_YESNO;
    auto services = kdx::GetUiServices();
    if (!services) return yesNo ? IDNO : IDOK;
    // Null becomes an empty string, since a std::string cannot be built from a null pointer.
    return services->MessageBox(owner, text ? text : "", caption ? caption : "", style);
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
    auto services = kdx::GetUiServices();
    if (!services) return FALSE;
    // The result tells whether the window was disabled before.
    const bool wasDisabled = !services->IsWindowEnabled(hwnd);
    services->EnableWindow(hwnd, enable != FALSE);
    return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd) {
    auto services = kdx::GetUiServices();
    if (!services) return TRUE;
    return services->IsWindowEnabled(hwnd) ? TRUE : FALSE;
}

namespace kdx {

// Services that have no such dialogs show none.
int UiServices::RunModalDialog(HWND, const ModalDialogSetup&, DialogLogic&) { return -1; }

int UiServices::AviCompressOptionsDialog(HWND, const std::vector<AviCodecChoice>&,
                                         AVICOMPRESSOPTIONS&) {
    return -1;
}

int UiServices::CodecConfigureDialog(HWND, const std::string&, uint32_t&) { return -1; }

void UiServices::CodecAboutBox(HWND, const std::string&, const std::string&) {}

}  // namespace kdx
