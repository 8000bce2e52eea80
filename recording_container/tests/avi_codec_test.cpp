// The AVI codec registry, its encoders and the decoder: every entry
// round-trips pictures of 8 and 24 bits (exactly when lossless), quality
// maps monotonically onto the quantiser, and stored formats that do not
// hold together are refused.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "recording_container/avi_codec.h"
#include "recording_container/avi_codec_registry.h"

namespace {

using namespace zvc::avi;

// A bottom-up DIB with a colour table of `entries` entries behind its header.
struct Picture {
    // Header and colour table lie in one block, as BITMAPINFO expects, so info() points into this
    // vector and holds only until the vector is resized.
    std::vector<uint8_t> format;
    std::vector<uint8_t> bits;
    const BITMAPINFO* info() const { return reinterpret_cast<const BITMAPINFO*>(format.data()); }
};

// The positive height makes the rows bottom-up. Callers vary only the seed to get pictures of one
// format that differ by a known amount in each picture byte.
Picture MakePicture(int width, int height, int bitCount, int seed) {
    Picture p;
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(bitCount);
    h.biSizeImage = static_cast<DWORD>(DibImageSize(width, height, bitCount));
    p.format.resize(sizeof h);
    std::memcpy(p.format.data(), &h, sizeof h);
    if (bitCount == 8) {
        for (int i = 0; i < 256; ++i) {
            // Entry i is the grey of level i, so an 8-bit pixel equals each colour byte of its
            // 24-bit form. The round trip relies on this when it widens its expected picture.
            const auto v = static_cast<uint8_t>(i);
            p.format.insert(p.format.end(), {v, v, v, 0});
        }
    }
    p.bits.assign(h.biSizeImage, 0);
    const size_t stride = DibStride(width, bitCount);
    const int bytes = bitCount / 8;
    // A smooth gradient with the seed: codecs keep it well, and a turned
    // picture shows.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width * bytes; ++x) {
            // x / bytes is the pixel's column, so a 24-bit pixel gets three equal bytes and is
            // grey. Nothing wraps at the sizes used here: 64 by 48 with seed 15 peaks at 63 * 2 +
            // 47 + 15 = 188, which keeps the gradient free of sharp edges.
            p.bits[static_cast<size_t>(y) * stride + static_cast<size_t>(x)] =
                static_cast<uint8_t>((x / bytes) * 2 + y + seed);
        }
    }
    return p;
}

// Both vectors are indexed by the length of `a`, so `b` must be at least as long and `a` must not
// be empty. The bytes are widened to int first, so a negative difference does not wrap.
double MeanDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) sum += std::abs(int{a[i]} - int{b[i]});
    return sum / static_cast<double>(a.size());
}

// The position in the registry is the codec number that callers pass to Create, and the tests
// below use 0 to 4 as literals, so reordering the entries would change what a number selects.
TEST(AviCodecRegistry, EntriesInEnumerationOrder) {
    ASSERT_EQ(AviCodecCount(), 5);
    const char* names[] = {"No compress", "Motion JPEG", "Huffyuv", "FFV1", "MPEG-4 Part 2"};
    const DWORD codes[] = {kAviHandlerDib, MakeFourCC('M', 'J', 'P', 'G'), MakeFourCC('H', 'F', 'Y', 'U'),
                           MakeFourCC('F', 'F', 'V', '1'), MakeFourCC('F', 'M', 'P', '4')};
    for (int i = 0; i < 5; ++i) {
        EXPECT_STREQ(AviCodecAt(i)->name, names[i]);
        EXPECT_EQ(AviCodecAt(i)->fourCC, codes[i]);
        EXPECT_EQ(AviCodecIndexOfFourCC(codes[i]), i);
    }
    // An index just outside either end answers null rather than a neighbouring entry.
    EXPECT_EQ(AviCodecAt(5), nullptr);
    EXPECT_EQ(AviCodecAt(-1), nullptr);
    // Lower-case codes find the same entry, a zero code counts as uncompressed, and an unknown
    // code gives -1, which keeps it apart from entry 0.
    EXPECT_EQ(AviCodecIndexOfFourCC(MakeFourCC('m', 'j', 'p', 'g')), 1);
    EXPECT_EQ(AviCodecIndexOfFourCC(0), 0);
    EXPECT_EQ(AviCodecIndexOfFourCC(MakeFourCC('X', 'Y', 'Z', 'W')), -1);
    // Quality where the codec takes one, with a default inside 0-1.
    for (int i = 0; i < 5; ++i) {
        const AviCodecInfo* info = AviCodecAt(i);
        if (info->caps & kAviCodecQuality) {
            EXPECT_GT(info->defaultQuality, 0.0);
            EXPECT_LT(info->defaultQuality, 1.0);
        }
    }
    // The MPEG-4 state is its key-frame interval.
    EXPECT_EQ(AviCodecDefaultState(4), 12u);
    // A state above zero is taken as the interval itself; 0 falls back to the default of 12.
    EXPECT_EQ(AviCodecKeyFrameRate(4, 5), 5);
    EXPECT_EQ(AviCodecKeyFrameRate(4, 0), 12);
    EXPECT_EQ(AviCodecDefaultState(1), 0u);
}

// The scale runs backwards: the best quality gives the smallest quantiser, 2, and the worst gives
// 31. Values outside 0 to 1 are clamped to these ends.
TEST(AviCodecRegistry, QualityMapsMonotonicallyOntoTheQuantiser) {
    EXPECT_EQ(AviQualityToQuantiser(1.0), 2);
    EXPECT_EQ(AviQualityToQuantiser(0.0), 31);
    EXPECT_EQ(AviQualityToQuantiser(-3.0), 31);
    EXPECT_EQ(AviQualityToQuantiser(7.0), 2);
    // Starts above the largest quantiser, 31, so the first step passes; after that each value may
    // repeat or fall but never rise.
    int previous = 32;
    for (int q = 0; q <= 100; ++q) {
        const int quantiser = AviQualityToQuantiser(q / 100.0);
        EXPECT_LE(quantiser, previous);
        previous = quantiser;
    }
    // Options hold quality in ten-thousandths, so 7500 is 0.75, and 20000 is cut to 1.0.
    EXPECT_DOUBLE_EQ(AviQualityFromOptions(7500), 0.75);
    EXPECT_DOUBLE_EQ(AviQualityFromOptions(20000), 1.0);
    EXPECT_EQ(AviQualityToOptions(0.75), 7500u);
}

struct RoundTrip {
    int codec;
    int bitCount;
};

class AviCodecRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

// Encodes pictures with one codec and depth and decodes them from the stream format the encoder
// reports, as a reader of the file would. An upside-down result cannot pass: turning the 48 rows
// changes a byte by 24 on average, far over the lossy limit of 4.0.
TEST_P(AviCodecRoundTrip, PicturesComeBackUpright) {
    const auto [codec, bitCount] = GetParam();
    const Picture first = MakePicture(64, 48, bitCount, 0);
    auto encoder = AviEncoder::Create(codec, 0.9, 0, first.info(), first.format.size());
    ASSERT_NE(encoder, nullptr);
    const std::vector<uint8_t>& format = encoder->StreamFormat();
    ASSERT_GE(format.size(), sizeof(BITMAPINFOHEADER));
    BITMAPINFOHEADER stored{};
    std::memcpy(&stored, format.data(), sizeof stored);
    EXPECT_EQ(stored.biWidth, 64);
    EXPECT_EQ(stored.biHeight, 48);
    EXPECT_EQ(encoder->Handler(), AviCodecAt(codec)->fourCC);

    if (codec == 0) {
        // Stored as is, with the colour table of 8-bit pictures.
        EXPECT_EQ(format.size(), sizeof stored + (bitCount == 8 ? 1024u : 0u));
        std::vector<uint8_t> sample;
        bool key = false;
        ASSERT_TRUE(encoder->Encode(first.bits.data(), first.bits.size(), sample, key));
        EXPECT_TRUE(key);
        EXPECT_EQ(sample, first.bits);
        // The decoder takes compressed formats only, so the uncompressed entry is checked here and
        // leaves before the decoding part.
        EXPECT_EQ(AviDecoder::Create(format.data(), format.size()), nullptr);
        return;
    }
    EXPECT_EQ(stored.biCompression, AviCodecAt(codec)->fourCC);
    auto decoder = AviDecoder::Create(format.data(), format.size());
    ASSERT_NE(decoder, nullptr);
    const BITMAPINFOHEADER& out = decoder->OutputHeader();
    EXPECT_EQ(out.biWidth, 64);
    EXPECT_EQ(out.biHeight, 48);

    // One encoder and one decoder serve all four frames, so state carried between frames is tested
    // too. Seeds 0, 5, 10 and 15 put neighbouring pictures 5 levels apart, so a decoder that
    // handed back the previous picture would exceed the lossy limit of 4.0.
    for (int seed = 0; seed < 4; ++seed) {
        const Picture picture = MakePicture(64, 48, bitCount, seed * 5);
        std::vector<uint8_t> sample;
        bool key = false;
        ASSERT_TRUE(encoder->Encode(picture.bits.data(), picture.bits.size(), sample, key));
        EXPECT_FALSE(sample.empty());
        // Only the first frame must be a key frame, since nothing precedes it to predict from; a
        // codec may code the later ones as differences.
        if (seed == 0) {
            EXPECT_TRUE(key);
        }
        std::vector<uint8_t> decoded;
        ASSERT_TRUE(decoder->Decode(sample.data(), sample.size(), decoded)) << "frame " << seed;
        // Compare as 24-bit when the codec stores colour.
        std::vector<uint8_t> expected = picture.bits;
        // A codec that stores colour returns 24 bits for an 8-bit picture. Each index is written
        // out three times, which is right only because the colour table is a grey ramp.
        if (out.biBitCount == 24 && bitCount == 8) {
            expected.clear();
            const size_t stride = DibStride(64, 24);
            expected.assign(stride * 48, 0);
            for (int y = 0; y < 48; ++y) {
                for (int x = 0; x < 64; ++x) {
                    const uint8_t v = picture.bits[static_cast<size_t>(y) * DibStride(64, 8) + static_cast<size_t>(x)];
                    for (int c = 0; c < 3; ++c) expected[static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 3 + static_cast<size_t>(c)] = v;
                }
            }
        }
        // Stops the test on a size mismatch, because MeanDifference reads both vectors by the
        // length of the first.
        ASSERT_EQ(decoded.size(), expected.size());
        if (AviCodecAt(codec)->lossless) {
            EXPECT_EQ(decoded, expected) << "frame " << seed;
        } else {
            EXPECT_LT(MeanDifference(decoded, expected), 4.0) << "frame " << seed;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryCodec, AviCodecRoundTrip,
                         ::testing::Values(RoundTrip{0, 8}, RoundTrip{0, 24}, RoundTrip{1, 8},
                                           RoundTrip{1, 24}, RoundTrip{2, 8}, RoundTrip{2, 24},
                                           RoundTrip{3, 8}, RoundTrip{3, 24}, RoundTrip{4, 8},
                                           RoundTrip{4, 24}),
                         [](const auto& info) {
                             // Google Test accepts only letters, digits and underscores in these
                             // names, and they must be unique; codec 1 at 24 bits becomes
                             // codec1_24bit.
                             return "codec" + std::to_string(info.param.codec) + "_" +
                                    std::to_string(info.param.bitCount) + "bit";
                         });

// The same picture is encoded each time, so a change of content cannot cause a key frame and the
// pattern comes from the interval alone.
TEST(AviCodec, MpegKeyFramesFollowTheState) {
    const Picture picture = MakePicture(32, 32, 24, 0);
    auto encoder = AviEncoder::Create(4, 0.5, 3, picture.info(), picture.format.size());
    ASSERT_NE(encoder, nullptr);
    std::vector<bool> keys;
    for (int i = 0; i < 7; ++i) {
        std::vector<uint8_t> sample;
        bool key = false;
        ASSERT_TRUE(encoder->Encode(picture.bits.data(), picture.bits.size(), sample, key));
        keys.push_back(key);
    }
    // With an interval of 3, the key frames among the seven are numbers 0, 3 and 6.
    EXPECT_EQ(keys, (std::vector<bool>{true, false, false, true, false, false, true}));
}

// What is written to standard error (where the codec libraries log) while
// `body` runs.
template <class Body>
std::string StandardErrorOf(Body body) {
    // Text already buffered goes to the real standard error before the switch, so it is not
    // counted as output of `body`.
    std::fflush(stderr);
    char path[] = "/tmp/kdx-stderr-XXXXXX";
    const int file = mkstemp(path);
    if (file < 0) return "<no capture file>";
    // The name goes at once, but the file lives on until its last descriptor is closed, so nothing
    // is left in /tmp.
    unlink(path);
    const int saved = dup(2);
    // Redirecting descriptor 2 itself also catches what C libraries write, whichever stream they
    // use. The duplicate in `saved` is the way back.
    dup2(file, 2);
    body();
    // Must come before the descriptor is restored, or text still buffered would reach the real
    // standard error instead of the file.
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::string text;
    // Writing through descriptor 2 moved the offset that `file` shares with it, so reading has to
    // start again from the beginning.
    lseek(file, 0, SEEK_SET);
    char chunk[512];
    for (ssize_t n; (n = read(file, chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<size_t>(n));
    close(file);
    return text;
}

// Motion JPEG is full-range YUV, given to the conversions as such: no
// frame draws the conversion library's warning about a deprecated format.
TEST(AviCodec, MotionJpegPrintsNothingForItsFrames) {
    const Picture first = MakePicture(64, 48, 24, 0);
    // A failed ASSERT returns from the lambda only, so StandardErrorOf still puts standard error
    // back.
    const std::string printed = StandardErrorOf([&] {
        auto encoder = AviEncoder::Create(1, 0.9, 0, first.info(), first.format.size());
        ASSERT_NE(encoder, nullptr);
        ASSERT_EQ(encoder->Handler(), AviCodecAt(1)->fourCC);
        auto decoder = AviDecoder::Create(encoder->StreamFormat().data(), encoder->StreamFormat().size());
        ASSERT_NE(decoder, nullptr);
        for (int seed = 0; seed < 3; ++seed) {
            const Picture picture = MakePicture(64, 48, 24, seed);
            std::vector<uint8_t> sample, decoded;
            bool key = false;
            ASSERT_TRUE(encoder->Encode(picture.bits.data(), picture.bits.size(), sample, key));
            ASSERT_TRUE(decoder->Decode(sample.data(), sample.size(), decoded));
            // Full range both ways: the levels come back where they were.
            EXPECT_LT(MeanDifference(decoded, picture.bits), 4.0);
        }
    });
    // Only this one warning fails the test; other library output is tolerated, and the whole
    // capture is shown on failure.
    EXPECT_EQ(printed.find("deprecated pixel format"), std::string::npos) << printed;
}

// The picture stays the same, so only the quality can change the size. `previous` starts at
// SIZE_MAX to let the first sample pass, and each later one must be strictly smaller.
TEST(AviCodec, LowerQualityGivesSmallerMotionJpegSamples) {
    const Picture picture = MakePicture(64, 64, 24, 3);
    size_t previous = SIZE_MAX;
    for (double quality : {1.0, 0.6, 0.2}) {
        auto encoder = AviEncoder::Create(1, quality, 0, picture.info(), picture.format.size());
        ASSERT_NE(encoder, nullptr);
        std::vector<uint8_t> sample;
        bool key = false;
        ASSERT_TRUE(encoder->Encode(picture.bits.data(), picture.bits.size(), sample, key));
        EXPECT_LT(sample.size(), previous) << quality;
        previous = sample.size();
    }
}

TEST(AviCodec, RefusesPicturesAndFormatsThatDoNotHoldTogether) {
    Picture picture = MakePicture(16, 16, 24, 0);
    // Pictures the encoders do not take.
    EXPECT_EQ(AviEncoder::Create(1, 1.0, 0, picture.info(), 20), nullptr);
    // 9 lies beyond the five registry entries.
    EXPECT_EQ(AviEncoder::Create(9, 1.0, 0, picture.info(), picture.format.size()), nullptr);
    Picture eight = MakePicture(16, 16, 8, 0);
    // 8-bit without its colour table cannot be converted.
    EXPECT_EQ(AviEncoder::Create(1, 1.0, 0, eight.info(), sizeof(BITMAPINFOHEADER)), nullptr);
    auto encoder = AviEncoder::Create(1, 1.0, 0, picture.info(), picture.format.size());
    ASSERT_NE(encoder, nullptr);
    std::vector<uint8_t> sample;
    bool key = false;
    // One byte short of the picture is refused, and the same encoder must still take the full
    // picture on the next line. That sample also feeds the decoder checks below.
    EXPECT_FALSE(encoder->Encode(picture.bits.data(), picture.bits.size() - 1, sample, key));
    ASSERT_TRUE(encoder->Encode(picture.bits.data(), picture.bits.size(), sample, key));

    // Stored formats: biSize beyond the block, silly sizes, unknown codecs.
    std::vector<uint8_t> format = encoder->StreamFormat();
    // Each case is a copy of a format the encoder really produced with one field changed, so a
    // refusal can be put down to that field.
    auto header = [&format](auto change) {
        std::vector<uint8_t> copy = format;
        BITMAPINFOHEADER h{};
        std::memcpy(&h, copy.data(), sizeof h);
        change(h);
        std::memcpy(copy.data(), &h, sizeof h);
        return copy;
    };
    const std::vector<std::vector<uint8_t>> bad = {
        header([](BITMAPINFOHEADER& h) { h.biSize = 4000; }),
        header([](BITMAPINFOHEADER& h) { h.biSize = 12; }),
        header([](BITMAPINFOHEADER& h) { h.biWidth = -5; }),
        header([](BITMAPINFOHEADER& h) { h.biWidth = 1 << 20; }),
        header([](BITMAPINFOHEADER& h) { h.biHeight = 0; }),
        header([](BITMAPINFOHEADER& h) { h.biCompression = MakeFourCC('Q', 'Q', 'Q', 'Q'); }),
    };
    for (const auto& f : bad) EXPECT_EQ(AviDecoder::Create(f.data(), f.size()), nullptr);
    // One byte less than the 40 of a BITMAPINFOHEADER, so the header cannot be read whole.
    EXPECT_EQ(AviDecoder::Create(format.data(), 39), nullptr);

    // A sample of the wrong picture size or of garbage does not decode.
    auto decoder = AviDecoder::Create(format.data(), format.size());
    ASSERT_NE(decoder, nullptr);
    std::vector<uint8_t> decoded;
    const std::vector<uint8_t> garbage(300, 0xA5);
    EXPECT_FALSE(decoder->Decode(garbage.data(), garbage.size(), decoded));
    // The first third of a valid sample: it starts like a real picture but ends early.
    EXPECT_FALSE(decoder->Decode(sample.data(), sample.size() / 3, decoded));
    const Picture other = MakePicture(32, 16, 24, 0);
    auto otherEncoder = AviEncoder::Create(1, 1.0, 0, other.info(), other.format.size());
    std::vector<uint8_t> otherSample;
    ASSERT_TRUE(otherEncoder->Encode(other.bits.data(), other.bits.size(), otherSample, key));
    // This sample is complete and valid, but its picture is 32 pixels wide where the decoder was
    // set up for 16.
    EXPECT_FALSE(decoder->Decode(otherSample.data(), otherSample.size(), decoded));
    // Comes last on purpose: after three refused samples the same decoder must still decode a good
    // one.
    EXPECT_TRUE(decoder->Decode(sample.data(), sample.size(), decoded));
}

}  // namespace
