// First PCI boards plugged into the simulated machine: each board's register
// window placed on the bus and its PCI function announced to the
// configuration manager, then the board's virtual device driver (QXVD)
// loaded, which finds them. The device layer does this for the boards of
// the hardware file ("pci_first" section); tests do it directly.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "simulated/pci_first/first_pci_board.h"

namespace kdx::sim {

constexpr const char* kFirstPciDriverModule = "QXVD";
constexpr const char* kFirstPciControlProc = "QxvdControlProc";

class PluggedFirstBoard {
public:
    PluggedFirstBoard(std::shared_ptr<FirstPciBoard> board, kernel::PHYSICAL_ADDRESS window,
                      kernel::DEVNODE node, std::shared_ptr<kernel::InterruptLine> line);
    ~PluggedFirstBoard();
    PluggedFirstBoard(const PluggedFirstBoard&) = delete;
    PluggedFirstBoard& operator=(const PluggedFirstBoard&) = delete;

    FirstPciBoard& Board() { return *board_; }
    FirstPciCamera& Camera() { return board_->Camera(); }
    kernel::PHYSICAL_ADDRESS Window() const { return window_; }

private:
    std::shared_ptr<FirstPciBoard> board_;
    kernel::PHYSICAL_ADDRESS window_;
    kernel::DEVNODE node_;
    std::shared_ptr<kernel::InterruptLine> line_;
};

// Plugs one board with its camera (the driver is not loaded by this).
std::unique_ptr<PluggedFirstBoard> PlugFirstPciBoard(const FirstCameraIdentity& camera);

// Loads QXVD over the boards plugged so far; false with the reason when it
// does not load (no board, or a board it cannot set up).
bool LoadFirstPciDriver(std::string& error);
// Unloads QXVD (its devices and window mappings go with it).
void UnloadFirstPciDriver();

// Reads the "pci_first" section of a hardware file: a list of boards, each
// an object of camera-head keys plus "hardware_type", "generation",
// "rate_class", "device_version" and "sync_capable". At most 4 boards.
bool ParseFirstPciSection(const nlohmann::json& document, std::vector<FirstCameraIdentity>& boards,
                          std::string& error);

}  // namespace kdx::sim
