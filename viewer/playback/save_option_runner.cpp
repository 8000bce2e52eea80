/*
 * One call loads stored save options into the dialog of a format, runs it and writes the result
 * back. The formats differ in what a Cancel does: TIFF and JPEG ask keepOnOkOnly, PNG and RAWW
 * write back regardless, and divided AVI needs OK.
 */
#include "viewer/playback/save_option_runner.h"

#include <cstring>

#include <QDialog>

#include "recording_container/avi_codec_options.h"
#include "recording_container/opendml_avi_option_dlg.h"
#include "viewer/playback/save_engine.h"
#include "viewer/playback/save_option_dlgs.h"
#include "viewer/shell/ui_services.h"

namespace kdx::viewer {

void RunSaveFormatOptions(QWidget* parent, int format, bool aviDivide, const SaveOptionTargets& targets,
                          const std::function<int(QDialog&)>& runModal) {
    // Both targets are required, even for a format that uses just one; otherwise no dialog
    // appears.
    if (!targets.options || !targets.openDml) return;
    KdxSaveDefaults& o = *targets.options;
    // An empty runModal falls back to exec(). The two AVI dialogs below do not pass through it.
    const auto run = [&runModal](QDialog& dialog) { return runModal ? runModal(dialog) : dialog.exec(); };
    switch (format) {
        case kFormatTiff: {
            CKDXTiffOptionDlg dlg(parent);
            dlg.compression = o.TiffCompression;
            dlg.depth = o.TiffDepth;
            if (run(dlg) == IDOK || !targets.keepOnOkOnly) {
                o.TiffCompression = dlg.compression;
                o.TiffDepth = dlg.depth;
            }
            break;
        }
        case kFormatJpeg: {
            CKDXJpegOptionDlg dlg(parent);
            dlg.quality = o.JpegQuality;
            // The dialog runs first, whatever the flag. If the slider goes from 80 to 60 and the
            // user cancels, keepOnOkOnly keeps 80; without it 60 is stored.
            if (run(dlg) == IDOK || !targets.keepOnOkOnly) o.JpegQuality = dlg.quality;
            break;
        }
        case kFormatPng: {
            CKDXPngOptionDlg dlg(parent);
            dlg.priority = o.PngCompression;
            dlg.depth = o.PngDepth;
            run(dlg);
            o.PngCompression = dlg.priority;
            o.PngDepth = dlg.depth;
            break;
        }
        case kFormatRaww: {
            CKDXRawwOptionDlg dlg(parent);
            dlg.side = o.RawwSide;
            // The result can be ignored: side changes only in accept(), so after Cancel the old
            // value is written back.
            run(dlg);
            o.RawwSide = dlg.side;
            break;
        }
        case kFormatAvi:
            if (aviDivide) {
                // The dialog edits a copy, so cancelled changes never reach the stored options.
                AVICOMPRESSOPTIONS chosen = o.AviOptions;
                if (zvc::avi::RunAviCompressOptionsDialog(0, chosen) == IDOK) o.AviOptions = chosen;
            } else {
                KdxSaveDefaults& d = *targets.openDml;
                // The outputs start at the current values, so whatever the dialog leaves untouched
                // is written back unchanged.
                int codec = d.OpenDmlCodecNo;
                double quality = d.OpenDmlQuality;
                unsigned char state[sizeof d.OpenDmlState];
                std::memcpy(state, &d.OpenDmlState, sizeof state);
                zvcShowOpenDMLAviOptionDlg(0, d.OpenDmlCodecNo, d.OpenDmlQuality, state, &codec, &quality, state);
                d.OpenDmlCodecNo = codec;
                d.OpenDmlQuality = quality;
                std::memcpy(&d.OpenDmlState, state, sizeof state);
            }
            break;
        default: break;
    }
}

}  // namespace kdx::viewer
