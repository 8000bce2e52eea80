/*
 * Checks how caption text becomes one scene name and one sub-folder name per camera, and how such
 * a file is written and read back. A table of texts goes through ParseCameraCaptions with a camera
 * count, and each row gives both expected lists, which are as long as that count. Where the text
 * gives no usable name, the expected entry is the default for that position, from cam001 upwards.
 * The last test formats captions, writes them to a temporary folder, reads them back, then removes
 * the file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"
#include "viewer/camera/camera_caption_file.h"

namespace {

using kdx::viewer::CameraCaptions;
using kdx::viewer::ParseCameraCaptions;
using Names = std::vector<std::string>;

TEST(CameraCaptionFile, ReadingCases) {
    struct {
        const char* what;
        std::string text;
        int cameras;
        Names scenes;
        Names subFolders;
    } cases[] = {
        {"no file", "", 2, {"cam001", "cam002"}, {"cam001", "cam002"}},
        {"plain", "CameraCaption\t2\nleft\nright\nSubFolderName\t2\nL\nR\n", 2, {"left", "right"}, {"L", "R"}},
        {"CR LF", "CameraCaption\t2\r\nleft\r\nright\r\nSubFolderName\t2\r\nL\r\nR\r\n", 2, {"left", "right"},
         {"L", "R"}},
        {"count 150 with 3 cameras reads 3", "CameraCaption\t150\na\nb\nc\nSubFolderName\t3\nx\ny\nz\n", 3,
         {"a", "b", "c"}, {"x", "y", "z"}},
        {"another first keyword", "Captions\t2\na\nb\n", 2, {"cam001", "cam002"}, {"cam001", "cam002"}},
        {"count 0 reads nothing more", "CameraCaption\t0\nSubFolderName\t1\nx\n", 1, {"cam001"}, {"cam001"}},
        {"fewer names than cameras", "CameraCaption\t1\nonly\nSubFolderName\t1\nfirst\n", 3,
         {"only", "cam002", "cam003"}, {"first", "cam002", "cam003"}},
        {"spaces inside names are kept", "CameraCaption\t1\nhigh speed\nSubFolderName\t1\nrun 1\n", 1,
         {"high speed"}, {"run 1"}},
        {"without sub-folder section", "CameraCaption\t1\nscene\n", 1, {"scene"}, {"cam001"}},
        {"names that cannot name a file", "CameraCaption\t4\n..\na/b\nc:d\n.\nSubFolderName\t4\n..\\x\n*\nok\n\"q\"\n",
         4, {"cam001", "cam002", "cam003", "cam004"}, {"cam001", "cam002", "ok", "cam004"}},
        {"end of file in the middle", "CameraCaption\t3\na\n", 3, {"a", "cam002", "cam003"},
         {"cam001", "cam002", "cam003"}},
        {"cleared names keep the others in their places",
         "CameraCaption\t3\r\n\r\nb\r\n\r\nSubFolderName\t3\r\n\r\nY\r\n\r\n", 3, {"cam001", "b", "cam003"},
         {"cam001", "Y", "cam003"}},
    };
    for (const auto& c : cases) {
        CameraCaptions captions = ParseCameraCaptions(c.text, c.cameras);
        // Comparing whole vectors also checks their length, so a name too many or a missing
        // default fails like a wrong name. The row's label goes into the message because all rows
        // share these two lines.
        EXPECT_EQ(captions.sceneNames, c.scenes) << c.what;
        EXPECT_EQ(captions.subFolders, c.subFolders) << c.what;
    }
}

TEST(CameraCaptionFile, LongLinesAreCutAt255) {
    std::string longName(300, 'n');
    CameraCaptions captions = ParseCameraCaptions("CameraCaption\t1\n" + longName + "\n", 1);
    EXPECT_EQ(captions.sceneNames[0], std::string(255, 'n'));
}

TEST(CameraCaptionFile, WrittenFileReadsBack) {
    kdx::test::TempFolder folder("captions");
    auto path = (folder / "CameraCaption.dat").string();
    CameraCaptions captions;
    captions.sceneNames = {"left", "right", "top"};
    captions.subFolders = {"L"};  // shorter: the others get their default names
    ASSERT_TRUE(kdx::viewer::WriteCameraCaptionFile(path, captions, 3));
    // The one sub-folder is written as three lines, so the number after each keyword equals the
    // lines that follow it: L, then cam002 and cam003 for positions 2 and 3.
    EXPECT_EQ(kdx::viewer::FormatCameraCaptions(captions, 3),
              "CameraCaption\t3\r\nleft\r\nright\r\ntop\r\nSubFolderName\t3\r\nL\r\ncam002\r\ncam003\r\n");
    CameraCaptions back = kdx::viewer::ReadCameraCaptionFile(path, 3);
    EXPECT_EQ(back.sceneNames, captions.sceneNames);
    // The defaults were written into the file, so the list comes back with three names, not with
    // the one it started with.
    EXPECT_EQ(back.subFolders, (Names{"L", "cam002", "cam003"}));
    std::filesystem::remove(path);
    // With the file gone, reading gives the same defaults as empty text.
    EXPECT_EQ(kdx::viewer::ReadCameraCaptionFile(path, 1).sceneNames, Names{"cam001"});
}

}  // namespace
