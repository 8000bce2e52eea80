/*
 * Runs one numbered playback command on a recording, or through the synchronised calls and the
 * peer list when sync is set. The result is 0 if the recording holds no data and 1 otherwise, even
 * for an unknown code. The peers object supplies the other recordings and is told about key and
 * area changes once they are made.
 */
#include "viewer/playback/recording_play_commands.h"

#include "recording_container/zvc_data.h"

namespace kdx::viewer {

namespace {

constexpr int kDefaultPlayRate = 30;

// The lower bound is tested first, so it wins if the bounds are reversed.
int Clamp(int x, int lo, int hi) {
    if (x <= lo) return lo;
    if (x >= hi) return hi;
    return x;
}

// The reference frame area offsets are measured from.
int ReferenceFrame(const CZvcData& r) { return r.GetUseKeyFrame() ? r.GetInnerKeyFrame() : r.GetInnerTriggerFrame(); }

}  // namespace

int RunRecordingPlayCommand(CZvcData& r, bool sync, int code, int a, int b, int c, const PlayCommandPeers& peers) {
    if (!r.IsData()) return 0;
    const auto go = [&](int frame) { sync ? r.SyncGoAnyFrame(frame) : r.GoAnyFrame(frame); };
    switch (code) {
    case 0:
    case 1: {
        // A rate of 0 selects the default of 30.
        const int rate = a != 0 ? a : kDefaultPlayRate;
        if (sync) {
            r.SetSyncPlayRate(rate);
            r.SyncPlay(code == 0 ? 6 : 7, 0);
        } else {
            r.SetPlayRate(rate);
            r.Play(code == 0 ? 2 : 3, 0);
        }
        break;
    }
    case 2: sync ? r.SyncPause() : r.Pause(); break;
    case 3: sync ? r.SyncStepFoward() : r.StepFoward(); break;
    case 4: sync ? r.SyncStepBack() : r.StepBack(); break;
    case 5: sync ? r.SyncGoStart() : r.GoStart(); break;
    case 6: sync ? r.SyncGoEnd() : r.GoEnd(); break;
    case 7:
        // Goes to the same reference that area offsets are measured from: the key frame if in use,
        // else the trigger.
        if (r.GetUseKeyFrame())
            sync ? r.SyncGoKey() : r.GoKey();
        else
            sync ? r.SyncGoTrigger() : r.GoTrigger();
        break;
    case 8: go(a); break;
    case 9: sync ? r.SyncGoEvent() : r.GoEvent(); break;
    case 10:
    case 11: {
        // With code 10 a recording takes its own current frame as key, so synchronised recordings
        // can get different keys. The closing GoAnyFrame asks for the frame already current, so
        // the position stays.
        const auto apply = [&](CZvcData& each) {
            if (code == 10)
                each.SetKey(each.GetInnerCurrentFrame());
            else
                each.SetUseKeyFrame(a);
            each.GoAnyFrame(each.GetInnerCurrentFrame());
        };
        // In sync mode r gets no call of its own, so forEach has to visit it as well.
        if (sync)
            peers.forEach(apply);
        else
            apply(r);
        peers.afterKey(code);
        break;
    }
    case 12:
        if (sync) {
            r.SetSyncPlayRate(a);
            peers.forEach([a](CZvcData& each) { each.SetPlayRate(a); });
        } else {
            r.SetPlayRate(a);
        }
        break;
    case 13:
    case 14:
    case 15: {
        // Code 13 sets the area start to a, 14 sets the end to a, and 15 takes a as start, b as
        // end and c as the frame to show.
        const int start = r.GetInnerStartFrame();
        const int end = r.GetInnerEndFrame();
        int s = Clamp(a, start, end);
        int e = Clamp(a, start, end);
        int shown = s;
        if (code == 15) {
            e = b;
            if (e <= r.GetInnerAreaStartFrame()) e = r.GetInnerAreaStartFrame();
            if (e >= end) e = end;
            shown = c;
            // The shown frame is kept inside the new area: with s 10 and e 50, a c of 70 shows
            // frame 50.
            if (shown <= s) shown = s;
            if (shown >= e) shown = e;
        }
        if (!sync) {
            go(shown);
            if (code != 14) r.SetInnerAreaStartFrame(s, 0);
            // For code 14 the clamped a is in s, so s is the new end.
            if (code != 13) r.SetInnerAreaEndFrame(code == 15 ? e : s, 0);
            peers.redraw(r);
        } else {
            go(shown);
            // Every viewer keeps the same window around its own reference
            // frame.
            const int reference = ReferenceFrame(r);
            peers.forEach([&](CZvcData& each) {
                // The distance from r's reference is carried over to the peer's. With reference
                // 100 and a 80 the offset is -20, so a peer whose reference is 250 gets 230,
                // clamped to its own range.
                const int base = ReferenceFrame(each);
                const int lo = each.GetInnerStartFrame();
                const int hi = each.GetInnerEndFrame();
                if (code != 14) each.SetInnerAreaStartFrame(Clamp(base + a - reference, lo, hi), 0);
                if (code == 14) each.SetInnerAreaEndFrame(Clamp(base + a - reference, lo, hi), 0);
                if (code == 15) each.SetInnerAreaEndFrame(Clamp(base + b - reference, lo, hi), 0);
                peers.redraw(each);
            });
        }
        // The flags tell which ends moved: start for 13, end for 14, both for 15.
        peers.afterArea(code != 14, code != 13);
        break;
    }
    // Requests the current frame again without moving, and in sync mode sends the group to r's
    // position.
    case 16: go(r.GetInnerCurrentFrame()); break;
    default: break;
    }
    return 1;
}

}  // namespace kdx::viewer
