// A temporary folder per test and whole-file helpers for the header and
// side-file tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "camera_control/files/cih.h"

class CihFolder : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "kdx-cih-XXXXXX").string();
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        ASSERT_NE(::mkdtemp(name.data()), nullptr);
        dir_ = name.data();
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }

    static std::string ReadAll(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void WriteAll(const std::string& path, const std::string& bytes) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    // Files in the folder other than the named ones (left-over temporaries).
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir_))
            names.push_back(entry.path().filename().string());
        return names;
    }

    // Saves `hdr` and returns the file's bytes.
    std::string SaveText(CAMERAINFOHEADER& hdr, const std::string& name = "rec.cih") {
        std::string path = PathOf(name);
        EXPECT_EQ(CihFileSave(path.c_str(), &hdr), 1);
        return ReadAll(path);
    }

    // Writes `text` as a .cih file and loads it into `hdr`.
    int LoadText(const std::string& text, CAMERAINFOHEADER& hdr, const std::string& name = "in.cih") {
        std::string path = PathOf(name);
        WriteAll(path, text);
        return CihFileLoad(path.c_str(), &hdr);
    }

    std::filesystem::path dir_;
};

inline void SetField(char (&field)[kCihTextLength], const std::string& text) {
    ASSERT_LT(text.size(), static_cast<size_t>(kCihTextLength));
    std::copy(text.begin(), text.end(), field);
    field[text.size()] = '\0';
}

// A little-endian 32-bit count as it stands in a data block.
inline std::string Count32(uint32_t value) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}
