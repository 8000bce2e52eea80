// What the Analog Board Open dialog keeps: the board kinds it offers, the
// device names of each kind, how many Interface boards are listed, and the
// choice it hands to the main window on OK.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "viewer/shell/main_frame_services.h"

namespace kdx::viewer {

struct AnalogBoardKindEntry {
    const char* text;
    int kind;  // kInterfaceBoard or kContecBoard, the entry's item data
};

class AnalogBoardOpenModel {
public:
    static constexpr int kMaxInterfaceBoards = 16;

    // Offers the kinds whose bits are in `availableKinds` (Interface, then
    // CONTEC) with one Interface board listed. Answers the index of the kind
    // to select first: the CONTEC entry when both are offered and CONTEC
    // was opened last, else 0 (-1 with nothing to offer).
    int Init(int availableKinds, int openedLast);

    const std::vector<AnalogBoardKindEntry>& Kinds() const { return kinds_; }
    bool OffersInterface() const;

    // The device names listed for a kind.
    std::vector<std::string> Names(int kind) const;
    int InterfaceBoards() const { return interfaceBoards_; }

    bool CanAdd(int kind) const { return kind == kInterfaceBoard && interfaceBoards_ < kMaxInterfaceBoards; }
    bool CanDelete(int kind) const { return kind == kInterfaceBoard && interfaceBoards_ > 1; }
    void AddBoard();
    void DeleteBoard();
    // Replaces the name at list row `row` of `kind` with `text`, taken as
    // plain text and cut to the longest name a board takes. False when the
    // row is not listed.
    bool Rename(int kind, int row, const std::string& text);

    // The kind and the listed names, in list order.
    AnalogBoardChoice Choice(int kind) const;

private:
    std::vector<AnalogBoardKindEntry> kinds_;
    std::array<std::string, kMaxInterfaceBoards> interfaceNames_;
    std::string contecName_;
    int interfaceBoards_ = 0;
};

}  // namespace kdx::viewer
