// Decoded pictures within a budget: a picture that would take them past it is refused before
// it is decoded and reported like a missing one, and pictures nothing shows any more make room.
// A picture decoded ahead of need (a page's worker) is taken within the same budget.

#include "engine/pictures.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/engine/test_support.h"

namespace eng {
namespace {

class PicturesTest : public test::EngineTest {
  protected:
    void SetUp() override {
        use_pictures({{"a.png", 64, 64}, {"b.png", 64, 64}, {"c.png", 64, 64}, {"d.png", 64, 64}});
    }
    Pictures& pictures() { return engine().pictures(); }
    static constexpr std::size_t kOnePicture = 64 * 64 * 4;
};

TEST_F(PicturesTest, APicturePastTheBudgetIsMissingAndUnusedOnesMakeRoom) {
    pictures().set_budget(2 * kOnePicture + kOnePicture / 2);
    std::shared_ptr<const Image> a = pictures().get("a.png");
    const std::shared_ptr<const Image> b = pictures().get("b.png");
    ASSERT_TRUE(a && b) << all_platform_logged();
    EXPECT_EQ(pictures().get("c.png"), nullptr) << "a third would not fit beside the two in use";
    EXPECT_NE(all_platform_logged().find("c.png"), std::string::npos) << all_platform_logged();

    a.reset();  // nothing shows it any more
    const std::shared_ptr<const Image> d = pictures().get("d.png");
    EXPECT_NE(d, nullptr);
    EXPECT_LE(pictures().held_bytes(), 2 * kOnePicture + kOnePicture / 2);
    EXPECT_EQ(pictures().get("a.png"), nullptr) << "no room for it now that it was let go";
    EXPECT_EQ(trace_.texts("asset-missing"),
              (std::vector<std::string>{"asset-missing c.png", "asset-missing a.png"}));

    EXPECT_EQ(pictures().get("c.png"), nullptr) << "a missing picture stays missing";
    EXPECT_EQ(trace_.texts("asset-missing").size(), 2u) << "and is reported once";
}

// A picture decoded elsewhere ahead of need is what the loader's would be; taking it never
// reports anything, and never pushes out or stands in for what the game already knows.
TEST_F(PicturesTest, APictureDecodedAheadIsTakenQuietlyWithinTheBudget) {
    pictures().set_budget(2 * kOnePicture + kOnePicture / 2);
    auto ahead = [](int side) {
        auto image = std::make_shared<Image>();
        image->width = image->height = side;
        image->rgba.assign(std::size_t(side) * side * 4, 7);
        return image;
    };
    const std::shared_ptr<const Image> a = ahead(64);
    ASSERT_TRUE(pictures().adopt("a.png", a));
    EXPECT_EQ(pictures().get("a.png"), a) << "asked for, it is the one taken ahead";
    EXPECT_EQ(pictures().held("a.png"), a);

    const std::shared_ptr<const Image> b = pictures().get("b.png");
    EXPECT_FALSE(pictures().adopt("b.png", ahead(64))) << "kept already";
    EXPECT_EQ(pictures().get("b.png"), b);
    EXPECT_FALSE(pictures().adopt("c.png", ahead(64))) << "past the budget beside the two in use";
    EXPECT_EQ(pictures().held("c.png"), nullptr);
    EXPECT_EQ(pictures().get("nowhere.png"), nullptr);
    EXPECT_FALSE(pictures().adopt("nowhere.png", ahead(64))) << "known missing";
    EXPECT_EQ(pictures().get("nowhere.png"), nullptr);
    EXPECT_EQ(trace_.texts("asset-missing"),
              (std::vector<std::string>{"asset-missing nowhere.png"}))
        << "only what the game itself asked for";
}

}  // namespace
}  // namespace eng
