// What an operation that can fail gives back, and the file doors that give it.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/error.h"
#include "engine/core/files.h"
#include "tests/support/files.h"

namespace fs = std::filesystem;

namespace {

// Checks that failures come back as values a caller can inspect. half and even supply both
// outcomes for the first test: a Result holds a value or an Error, and a Status holds success or
// an Error. The two file tests then run readRegular and writeWhole on a scratch folder and compare
// exact messages. Each failure is asserted before its error is read, because that read has no
// meaning on a success.
engine::Result<int> half(int n) {
    if (n % 2) return engine::Error("an odd number");
    return n / 2;
}

// Success is the empty {}, since a Status has no value to carry; even(3) builds its message from
// the number and gives "3 is odd".
engine::Status even(int n) {
    if (n % 2) return engine::Error(std::to_string(n) + " is odd");
    return {};
}

}  // namespace

TEST(Result, HoldsTheValueOrTheErrorAndItsMessage) {
    const engine::Result<int> four = half(8);
    ASSERT_TRUE(four.ok());
    EXPECT_EQ(*four, 4);
    EXPECT_EQ(four.message(), "");

    const engine::Result<int> none = half(7);
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.message(), "an odd number");
    EXPECT_FALSE(none.error().missing);

    EXPECT_TRUE(even(2).ok());
    EXPECT_EQ(even(2).message(), "");
    const engine::Status odd = even(3);
    ASSERT_FALSE(odd.ok());
    EXPECT_EQ(odd.message(), "3 is odd");

    // A value that only moves, and a text made from a literal.
    engine::Result<std::unique_ptr<int>> owned = std::make_unique<int>(5);
    ASSERT_TRUE(owned.ok());
    // The std::move lets value() hand the pointer out by moving it, so owned must not be used for
    // its number afterwards.
    std::unique_ptr<int> taken = std::move(owned).value();
    EXPECT_EQ(*taken, 5);
    const engine::Result<std::string> text = "words";
    EXPECT_EQ(text->size(), 5u);

    const engine::Error placed("expected a string", 12, "St[2].bs");
    EXPECT_EQ(placed.offset, 12u);
    EXPECT_EQ(placed.field, "St[2].bs");
    EXPECT_TRUE(engine::Error::absent("missing").missing);
}

TEST(Files, AReadGivesTheTextWithItsRoomOrSaysWhyNot) {
    const fs::path dir = testsupport::scratchDir();
    testsupport::writeFile(dir / "a.txt", "abc");
    // The cap is 100 bytes and the spare room 64, so three bytes of text need a capacity of at
    // least 67.
    const engine::Result<std::string> text = engine::files::readRegular((dir / "a.txt").string(), 100, 64);
    ASSERT_TRUE(text.ok()) << text.message();
    EXPECT_EQ(*text, "abc");
    // The room a parser reads ahead into stays in the capacity, zeroed.
    ASSERT_GE(text->capacity(), text->size() + 64);
    EXPECT_EQ(text->data()[3], '\0');
    // Index 66 is the last of the 64 spare bytes.
    EXPECT_EQ(text->data()[3 + 63], '\0');

    // missing is true just where nothing exists at the path, including below an absent folder. A
    // folder, or three bytes against a cap of 2, is refused with missing false.
    const struct {
        fs::path file;
        std::size_t cap;
        const char* message;
        bool missing;
    } refused[] = {
        {dir / "none.txt", 100, "missing", true},
        {dir / "none" / "deeper.txt", 100, "missing", true},
        {dir, 100, "a folder, not a file", false},
        {dir / "a.txt", 2, "larger than 2 bytes", false},
    };
    for (const auto& r : refused) {
        const engine::Result<std::string> got = engine::files::readRegular(r.file.string(), r.cap);
        ASSERT_FALSE(got.ok()) << r.file;
        EXPECT_EQ(got.message(), r.message) << r.file;
        EXPECT_EQ(got.error().missing, r.missing) << r.file;
    }
}

TEST(Files, AWriteSaysWhyItDidNotReachTheFile) {
    const fs::path dir = testsupport::scratchDir();
    EXPECT_TRUE(engine::files::writeWhole((dir / "b.txt").string(), "bytes").ok());
    EXPECT_EQ(testsupport::readFile(dir / "b.txt"), "bytes");
    const engine::Status intoNothing = engine::files::writeWhole((dir / "no" / "b.txt").string(), "bytes");
    ASSERT_FALSE(intoNothing.ok());
    EXPECT_EQ(intoNothing.message(), "No such file or directory");
    // On Linux this device opens normally but refuses the bytes, so the error has to come from the
    // write itself. Systems without it skip the check.
    if (fs::exists("/dev/full")) {
        const engine::Status full = engine::files::writeWhole("/dev/full", "bytes");
        ASSERT_FALSE(full.ok());
        EXPECT_EQ(full.message(), "No space left on device");
    }
}
