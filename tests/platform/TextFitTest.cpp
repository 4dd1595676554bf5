// Text that does not fit is reported once, with its path and language; text that fits, or only changes
// every frame, is not.
#include <gtest/gtest.h>

#include "platform/Log.h"
#include "platform/render/RenderContext.h"
#include "platform/scene/World.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextFit.h"
#include "tests/support/HeadlessWindow.h"

namespace wobble {
namespace {

class TextFitTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetQuiet(true);
        std::string error;
        window_ = test::OpenHeadlessWindow(&error);
        ASSERT_TRUE(window_) << error;
        World::Get().Reset();
        TextFit::SetLanguage("fr");
        TextFit::ClearReports();
    }
    void TearDown() override {
        World::Get().Reset();
        window_.reset();
        TextFit::ClearReports();
        TextFit::SetLanguage("en");
        Log::SetQuiet(false);
    }
    Text* Label(const std::string& text, Vec2 size, float font_size, bool fit, bool wrap) {
        Node* n = World::Get().SceneRoot().CreateChild("panel")->CreateChild("label");
        n->size = size;
        auto* t = n->AddComponent<Text>();
        t->text = text;
        t->style.size = font_size;
        t->style.fit = fit;
        t->style.wrap = wrap;
        return t;
    }
    void Draw(Text* t, int times = 2, float scale = 1) {
        const Affine world = Affine::TRS({0, 0}, 0, {scale, scale});
        for (int i = 0; i < times; ++i) t->Draw(window_->Context(), world, 1);
    }
    std::unique_ptr<DesktopWindow> window_;
};

TEST_F(TextFitTest, ReportsWhatDoesNotFitAndNothingElse) {
    struct Case {
        const char* name;
        const char* text;
        Vec2 size;
        float font_size;
        bool fit, wrap;
        const char* problem;  // start of the expected problem, "" when it fits
    } cases[] = {
        // clang-format off
        {"short line", "Valider", {300, 60}, 32, false, false, ""},
        {"long line without shrinking", "Améliorations disponibles", {160, 60}, 32, false, false, "runs"},
        {"long line that shrinks enough", "Améliorations", {180, 60}, 32, true, false, ""},
        {"long line that would shrink too far", "Améliorations disponibles maintenant", {180, 60}, 32, true, false, "shrinks to"},
        {"small label that must not shrink at all", "Niveau suivant", {60, 30}, 16, true, false, "shrinks to"},
        {"two lines in a one-line box", "Bonjour\nà tous", {300, 40}, 32, false, false, "is taller"},
        {"wrapped text that fits", "Nourris ton poussin souvent", {300, 120}, 32, false, true, ""},
        {"wrapped text too tall", "Nourris ton poussin souvent pour garder son ventre heureux", {300, 90}, 32, false, true, "4 lines"},
        {"wrapped text that shrinks into its box", "Nourris ton poussin souvent pour garder son ventre", {300, 90}, 32, true, true, ""},
        {"a word wider than the wrapped box", "Anticonstitutionnellement", {200, 200}, 32, false, true, "has a word"},
        {"a character no font has", "Poussin \xEE\x80\x80", {300, 60}, 32, false, false, "no font has U+E000"},
        // clang-format on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World::Get().Reset();
        TextFit::ClearReports();
        Draw(Label(c.text, c.size, c.font_size, c.fit, c.wrap));
        if (*c.problem == 0) {
            EXPECT_TRUE(TextFit::Reports().empty()) << TextFit::Reports()[0].problem;
            continue;
        }
        ASSERT_EQ(TextFit::Reports().size(), 1u);
        const TextFitReport& r = TextFit::Reports()[0];
        EXPECT_EQ(r.path, "Scene/panel/label");
        EXPECT_EQ(r.language, "fr");
        EXPECT_EQ(r.text, c.text);
        EXPECT_EQ(r.problem.rfind(c.problem, 0), 0u) << r.problem;
    }
}

TEST_F(TextFitTest, WrappedTextThatMayShrinkIsDrawnAtItsFittingSize) {
    Text* t = Label("Nourris ton poussin souvent pour garder son ventre", {300, 90}, 32, true, true);
    TextFitCheck check;
    const TextStyle& drawn =
        check.StyleToDraw(t->text, t->style, t->node()->size, {1, 1}, window_->Context());
    EXPECT_LT(drawn.size, 32);
    EXPECT_GE(drawn.size, TextFit::kMinReadableSize);
    // Its lines at that size fit the box's height.
    const Vec2 m = window_->Context().MeasureText(t->text, drawn, 300);
    EXPECT_LE(m.y, 90 + drawn.size);
}

TEST_F(TextFitTest, ScaleCountsTowardsTheReadableSize) {
    // 32 units at half scale stand 16 px tall on the canvas: below the limit once they must shrink.
    Text* t = Label("Améliorations", {180, 60}, 32, true, false);
    Draw(t, 2, 0.5f);
    ASSERT_EQ(TextFit::Reports().size(), 1u);
}

TEST_F(TextFitTest, ATextThatGrowsIsMeasuredAgain) {
    Text* t = Label("12", {100, 60}, 32, false, false);
    Draw(t);
    t->text = "34";  // no longer than what fitted: not measured again
    Draw(t);
    EXPECT_TRUE(TextFit::Reports().empty());
    t->text = "123,456,789";
    Draw(t);
    ASSERT_EQ(TextFit::Reports().size(), 1u);
    EXPECT_EQ(TextFit::Reports()[0].text, "123,456,789");
}

TEST_F(TextFitTest, ATextIsMeasuredOnceSettledAndReportedOnce) {
    Text* t = Label("Améliorations disponibles", {100, 60}, 32, false, false);
    Draw(t, 1);
    EXPECT_TRUE(TextFit::Reports().empty());  // a counter changing every frame is never measured
    Draw(t, 5);
    EXPECT_EQ(TextFit::Reports().size(), 1u);
    // The same text in the same place again (a popup reopened) adds nothing.
    Text* again = Label("Améliorations disponibles", {100, 60}, 32, false, false);
    World::Get().SceneRoot().Child(0)->Destroy();
    Draw(again, 3);
    EXPECT_EQ(TextFit::Reports().size(), 1u);
    // Nor does another text that does not fit there: a growing number is told once, not every second.
    again->text = "Améliorations disponibles bientôt";
    Draw(again, 2);
    EXPECT_EQ(TextFit::Reports().size(), 1u);
    // Its own language counts.
    again->style.language = "ru";
    Draw(again, 2);
    ASSERT_EQ(TextFit::Reports().size(), 2u);
    EXPECT_EQ(TextFit::Reports()[1].language, "ru");
}

}  // namespace
}  // namespace wobble
