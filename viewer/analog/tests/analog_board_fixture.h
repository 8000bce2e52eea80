// The surroundings of a board in tests: the viewer's side (the camera
// window's camera, a camera container over the scripted camera module, and
// the settings record), a registry folder of the test's own, and the folder
// of the simulated board libraries on the module search path.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "recording_container/tests/support/scripted_container.h"
#include "tests/support/temp_folder.h"
#include "viewer/analog/analog_board.h"

class TestHost : public AnalogBoardHost {
public:
    CZvcDataFromCamera* GetCurrentCamera() override { return camera; }
    AnalogBoardSettings GetAnalogBoardSettings() const override { return settings; }
    void SetAnalogBoardSettings(const AnalogBoardSettings& s) override { settings = s; }

    CZvcDataFromCamera* camera = nullptr;
    AnalogBoardSettings settings{};
};

class AnalogBoardTest : public zvctest::ScriptedContainerTest {
protected:
    void SetUp() override {
        ScriptedContainerTest::SetUp();
        ASSERT_FALSE(registry_.Path().empty());
        ::setenv("KDX_REGISTRY_DIR", registry_.Path().c_str(), 1);
        const char* path = std::getenv("KDX_MODULE_PATH");
        modulePath_ = path ? path : "";
        ::setenv("KDX_MODULE_PATH", (modulePath_ + ":" KDX_ANALOG_BOARD_DIR).c_str(), 1);
        scripted::Camera(1).Property(CP_RECORD_RATE, 500).Property(CP_RANDOM_TRIGGER_NUMBER, 100);
        host_.camera = &Open();
        container_->Camera().Params().MaxFrame = 1000;
    }
    void TearDown() override {
        ::setenv("KDX_MODULE_PATH", modulePath_.c_str(), 1);
        ::setenv("KDX_REGISTRY_DIR", (registry_ / "gone").c_str(), 1);
        ScriptedContainerTest::TearDown();
    }

    // The texts of the message boxes shown so far.
    std::vector<std::string> Messages() const {
        std::vector<std::string> texts;
        for (const std::string& line : ui_->Log())
            if (const size_t at = line.find(" text="); line.rfind("question", 0) == 0 && at != std::string::npos)
                texts.push_back(line.substr(at + 6));
        return texts;
    }

    kdx::test::TempFolder registry_{"analog-board"};
    std::string modulePath_;
    TestHost host_;
};
