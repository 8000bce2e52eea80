/*
 * Puts simulated capture boards on the bus, takes them off again and reads their descriptions from
 * a hardware file. A parsed FirstCameraIdentity goes to PlugFirstPciBoard, which builds camera and
 * board, claims a window and an interrupt line and announces the PCI function; the returned
 * PluggedFirstBoard withdraws function and window when destroyed. Boards have to be plugged before
 * LoadFirstPciDriver, because the driver is loaded over those present.
 */
#include "simulated/pci_first/plugged_first_board.h"

#include <atomic>
#include <nlohmann/json.hpp>

#include "simulated/hardware/hardware_file.h"

namespace kdx::sim {

namespace {
constexpr const char* kHardwareId = "PCI\\VEN_1F3E&DEV_0101&SUBSYS_00000000&REV_01";
// Covers the board's 64 registers of four bytes each.
constexpr uint32_t kWindowLength = 256;
constexpr size_t kMaxBoards = 4;
}  // namespace

PluggedFirstBoard::PluggedFirstBoard(std::shared_ptr<FirstPciBoard> board, kernel::PHYSICAL_ADDRESS window,
                                     kernel::DEVNODE node, std::shared_ptr<kernel::InterruptLine> line)
    : board_(std::move(board)), window_(window), node_(node), line_(std::move(line)) {}

PluggedFirstBoard::~PluggedFirstBoard() {
    // The function goes first, so it is never left announced with its window already gone.
    kernel::VxdRemovePciFunction(node_);
    kernel::HardwareBus::Instance().RemoveWindow(window_);
}

std::unique_ptr<PluggedFirstBoard> PlugFirstPciBoard(const FirstCameraIdentity& camera) {
    // Shared by the whole process and never reset, so a board plugged later gets an instance name
    // of its own.
    static std::atomic<uint32_t> next{0};
    auto board = std::make_shared<FirstPciBoard>(std::make_shared<FirstPciCamera>(camera));
    auto& bus = kernel::HardwareBus::Instance();
    const kernel::PHYSICAL_ADDRESS window = bus.PlaceWindow(board, kWindowLength);
    auto line = bus.AllocateInterruptLine();
    // The board has to know its window address and interrupt vector before the function is
    // announced below.
    board->SetWindowAddress(static_cast<uint32_t>(window), static_cast<uint8_t>(line->Vector()));
    const kernel::DEVNODE node =
        kernel::VxdAddPciFunction(kHardwareId, "BUS_00&DEV_" + std::to_string(next++) + "&FUNC_00", board);
    return std::make_unique<PluggedFirstBoard>(std::move(board), window, node, std::move(line));
}

bool LoadFirstPciDriver(std::string& error) {
    return kernel::LoadDynamicVxd(kFirstPciDriverModule, kFirstPciControlProc, error);
}

void UnloadFirstPciDriver() { kernel::UnloadDynamicVxd(kFirstPciDriverModule); }

bool ParseFirstPciSection(const nlohmann::json& document, std::vector<FirstCameraIdentity>& boards,
                          std::string& error) {
    // An absent section is valid and gives an empty list. After a failure the list may still hold
    // the entries read before the bad one.
    boards.clear();
    if (!document.is_object() || !document.contains("pci_first")) return true;
    const auto& section = document.at("pci_first");
    if (!section.is_array()) {
        error = "pci_first: not a list";
        return false;
    }
    if (section.size() > kMaxBoards) {
        error = "pci_first: more than 4 boards";
        return false;
    }
    const std::vector<std::string> extra = {"hardware_type", "generation", "rate_class", "device_version",
                                            "sync_capable", "name"};
    for (size_t i = 0; i < section.size(); ++i) {
        const auto& entry = section[i];
        const std::string where = "pci_first[" + std::to_string(i) + "]";
        FirstCameraIdentity id;
        id.head.memoryFrames = 250;
        id.head.colorSensor = false;
        if (!entry.is_object() || !ParseCameraHead(entry, extra, id.head, error)) {
            error = where + ": " + (error.empty() ? "not an object" : error);
            return false;
        }
        struct Field {
            const char* key;
            uint32_t* value;
        };
        // An absent key keeps the default from FirstCameraIdentity.
        for (Field f : {Field{"hardware_type", &id.hardwareType}, Field{"generation", &id.generation},
                        Field{"rate_class", &id.rateClass}, Field{"device_version", &id.deviceVersion}}) {
            if (entry.contains(f.key) && !ParseUnsigned(entry.at(f.key), *f.value)) {
                error = where + ": bad " + f.key;
                return false;
            }
        }
        if (entry.contains("sync_capable")) {
            if (!entry.at("sync_capable").is_boolean()) {
                error = where + ": bad sync_capable";
                return false;
            }
            id.syncCapable = entry.at("sync_capable").get<bool>();
        }
        // The camera applies its colour mosaic by hardware type 5, not by colorSensor, so a colour
        // head without a stated type needs 5 here; a type given in the file wins.
        if (id.head.colorSensor && !entry.contains("hardware_type")) id.hardwareType = 5;
        boards.push_back(id);
    }
    return true;
}

}  // namespace kdx::sim
