/*
 * Tests themed toolbar items: font settings and their change notices, measured sizes, separators,
 * painting, paint info, popup view types and placement, the theme-change relay and mouse release.
 * Each ThemedItemsTest case installs TSwitchTheme through StartThemedItemsWith, and TearDown
 * removes it again. A typical case builds items under a root, wraps them in a TTbrView whose
 * TThmHost reports a view type and measures with a real font, calls ValidatePositions, and then
 * finds each item's viewer with Find. TSwitchTheme's static fields both steer two Boolean metrics
 * and record separator and caption painting, and tests read those records back after painting into
 * a QImage.
 */
#include "platform/colorvalue.h"
#include "toolbars/core/thmnexus.h"
#include "toolbars/paint/thmdefaulttheme.h"
#include "toolbars/paint/pixelimagelist.h"
#include "toolbars/paint/plainview.h"
#include "toolbars/paint/thmfontsettings.h"
#include "toolbars/paint/thmitems.h"
#include "toolbars/qt/tbwidgethost.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <functional>

#include "tests/toolbars/toolbartest.h"
#include "tests/toolbars/thmtestsetup.h"

using namespace qel;
using namespace qel::toolbars;
using namespace qel::toolbars::test;

namespace {

// A window stand-in that says what kind of view it shows and measures with a real font.
class TThmHost : public TTbrViewHost {
public:
  // Fixes the font at DejaVu Sans 9 pt, so every measured size in these tests comes from the same
  // real font; views reach it through Measure().
  explicit TThmHost(int viewType) : Type(viewType) {
    QFont font("DejaVu Sans");
    font.setPointSize(9);
    TextMeasure.SetFont(font);
  }
  const TTbrTextMeasure &Measure() const override { return TextMeasure; }
  // Views ask this which kind of view they show; tests pass vt:: values or, in one direction case,
  // 0.
  int ViewTypeQuery() const override { return Type; }
  int Type;
  TTbrQtTextMeasure TextMeasure;
};

// The default theme with the Boolean metrics a test chooses, and a record of docks painted.
class TSwitchTheme : public TThmDefaultTheme {
public:
  using TThmDefaultTheme::TThmDefaultTheme;
  // Static, so the theme instance created by StartThemedItemsWith sees whatever a test sets here;
  // they outlive each test, which is why SetUp resets them.
  static inline bool PlaceWithOverlap = false, PaintDocks = false;
  // Counts PaintDockBackground calls, which paint nothing here.
  static inline int DockPaints = 0;
  // "-" for a line along x, "|" for one along y, one per separator painted.
  static inline QString SeparatorLines;
  // Index 1 answers from PlaceWithOverlap, index 5 from PaintDocks, and every other index from the
  // default theme.
  bool BooleanMetric(int index) override {
    if (index == 1)
      return PlaceWithOverlap;
    if (index == 5)
      return PaintDocks;
    return TThmDefaultTheme::BooleanMetric(index);
  }
  void PaintDockBackground(TCanvas &, const QRect &, const QRect &, int) override { ++DockPaints; }
  // Records the direction and still paints through the default theme, so image comparisons still
  // see the line.
  void PaintSeparatorLine(TCanvas &canvas, const QRect &rect, const ItemPaintInfo &info, bool horizontal,
                          bool lineSeparator) override {
    SeparatorLines += horizontal ? QLatin1Char('-') : QLatin1Char('|');
    TThmDefaultTheme::PaintSeparatorLine(canvas, rect, info, horizontal, lineSeparator);
  }
  // Where each caption was placed, in the order painted.
  static inline QList<QRect> CaptionRects;
  // Records the rectangle and still paints, so callers comparing pixels get a real caption.
  void PaintItemCaption(TCanvas &canvas, const QRect &rect, const ItemPaintInfo &info, const QString &caption,
                        unsigned textFlags, bool rotated, TColor textColor) override {
    CaptionRects << rect;
    TThmDefaultTheme::PaintItemCaption(canvas, rect, info, caption, textFlags, rotated, textColor);
  }
};

class ThemedItemsTest : public ::testing::Test {
protected:
  // Resets the shared statics before installing the theme, so switches and records left by an
  // earlier test cannot leak into this one.
  void SetUp() override {
    TSwitchTheme::PlaceWithOverlap = TSwitchTheme::PaintDocks = false;
    TSwitchTheme::DockPaints = 0;
    TSwitchTheme::SeparatorLines.clear();
    TSwitchTheme::CaptionRects.clear();
    StartThemedItemsWith<TSwitchTheme>();
  }
  // Undoes SetUp, so the next test starts with no themed items running and an empty theme
  // registry.
  void TearDown() override {
    StopThemedItems();
    ClearThemeRegistry();
  }
  // Root for items added by most tests; cases that build one view per case use a local root
  // instead.
  TTbrRootItem Root;
};

// Asks the viewer for its size through its own view host's text measure, reading width and height
// back through the out-parameters, which start at 0.
QSize Measured(TTbrItemViewer *viewer) {
  int w = 0, h = 0;
  viewer->MeasureSize(viewer->View->Host()->Measure(), false, w, h);
  return QSize(w, h);
}

} // namespace

TEST(FontSettings, ApplyScalesRoundsAndOverridesStyles) {
  // Size is a percentage of the point size, rounded and never below 1. For example, 9 at 90 % is
  // 8.1 and gives 8, 9 at 150 % is 13.5 and gives 14, 8 at 55 % is 4.4 and gives 4, and 9 at 0 %
  // gives 1. A size alone leaves the colour as it was.
  struct TCase {
    int PointSize, Percent, Expected;
  } cases[] = {{9, 100, 9}, {9, 90, 8}, {10, 90, 9}, {9, 150, 14}, {8, 55, 4}, {9, 0, 1}};
  for (const TCase &c : cases) {
    TFontSettings settings;
    settings.SetSize(quint16(c.Percent));
    QFont font;
    font.setPointSize(c.PointSize);
    TColor color = clRed;
    settings.Apply(font, color);
    EXPECT_EQ(font.pointSize(), c.Expected) << c.PointSize << " pt at " << c.Percent << " %";
    EXPECT_EQ(color, clRed);
  }
  // Tri-state styles override only what they set: tsFalse clears bold and tsTrue sets italic,
  // while underline, which the settings never touch, keeps its value.
  TFontSettings settings;
  settings.SetBold(TTriState::tsFalse);
  settings.SetItalic(TTriState::tsTrue);
  settings.SetColor(clMaroon);
  settings.SetName("DejaVu Serif");
  QFont font;
  font.setBold(true);
  font.setUnderline(true);
  TColor color = clBlack;
  settings.Apply(font, color);
  EXPECT_FALSE(font.bold());
  EXPECT_TRUE(font.italic());
  EXPECT_TRUE(font.underline()); // left as it was
  EXPECT_EQ(color, clMaroon);
  EXPECT_EQ(font.family(), "DejaVu Serif");
}

// OnChange fires only on a real change: setting the same name again, or assigning equal settings,
// adds nothing.
TEST(FontSettings, ChangesAreToldOnceAndOnlyWhenSomethingDiffers) {
  TFontSettings target;
  int changes = 0;
  target.OnChange = [&] { ++changes; };
  target.SetName("Sans");
  target.SetName("Sans");
  EXPECT_EQ(changes, 1);

  TFontSettings same;
  same.SetName("Sans");
  target.Assign(same);
  EXPECT_EQ(changes, 1);

  // Names compare case-sensitively, so "sans" against "Sans" counts as a change.
  TFontSettings otherCase;
  otherCase.SetName("sans");
  target.Assign(otherCase);
  EXPECT_EQ(changes, 2);

  // Assigning settings that differ in several fields still notifies once, and leaves the target
  // equal to the source.
  TFontSettings many;
  many.SetSize(90);
  many.SetBold(TTriState::tsTrue);
  many.SetColor(clMaroon);
  target.Assign(many);
  EXPECT_EQ(changes, 3);
  EXPECT_EQ(target, many);
}

// Each of the four setters that changes a value notifies registered listeners with
// InvalidateAndResize, and a repeated value sends nothing; Invalidate alone sends the Invalidate
// kind.
TEST_F(ThemedItemsTest, ItemChangesResizeItsViewers) {
  auto *item = Add<TThmItem>(&Root, "Bold");
  int resizes = 0, repaints = 0;
  // Each counter adds 1 only when the kind matches.
  TTbrItemNotifyFunction counter([&](TTbrCustomItem *, bool, TTbrItemChangeKind kind, int, TTbrCustomItem *) {
    resizes += kind == TTbrItemChangeKind::InvalidateAndResize;
    repaints += kind == TTbrItemChangeKind::Invalidate;
  });
  Root.RegisterNotification(&counter);
  item->FontSettings().SetSize(90);
  item->SetMinWidth(40);
  item->SetLayout(TThmItemLayout::thmlGlyphTop);
  // Stretch also shows up as the tbis::Stretch style, checked below.
  item->SetStretch(true);
  item->SetMinWidth(40); // unchanged: nothing
  EXPECT_EQ(resizes, 4);
  item->Invalidate();
  EXPECT_EQ(repaints, 1);
  EXPECT_TRUE(item->HasStyle(tbis::Stretch));
  // Unregistered before counter leaves scope at the end of the test.
  Root.UnregisterNotification(&counter);
}

// Minimum width and height are lower bounds on the measured size in both a toolbar and a popup
// menu, and the laid-out bounds keep the minimum width.
TEST_F(ThemedItemsTest, MinimumSizesHoldInToolbarsAndMenus) {
  for (const int viewType : {int(vt::Toolbar), int(vt::PopupMenu)}) {
    TThmHost host(viewType);
    TTbrRootItem root;
    auto *item = Add<TThmItem>(&root, "&Go");
    item->SetMinWidth(100);
    item->SetMinHeight(30);
    // The last argument is true only in the toolbar pass, as in the other tests that derive it
    // from the view type.
    TTbrView view(&host, nullptr, &root, viewType == vt::Toolbar);
    view.ValidatePositions();
    TTbrItemViewer *viewer = view.Find(item);
    // Stops this pass if the view did not make a themed viewer for the themed item, since the size
    // checks would then measure another viewer.
    ASSERT_NE(dynamic_cast<TThmItemViewer *>(viewer), nullptr);
    const QSize size = Measured(viewer);
    EXPECT_GE(size.width(), 100) << std::hex << viewType;
    EXPECT_GE(size.height(), 30) << std::hex << viewType;
    EXPECT_GE(viewer->BoundsRect.width(), 100) << std::hex << viewType;
  }
}

// A 50 % font size must measure narrower than the same caption at the default size.
TEST_F(ThemedItemsTest, SmallerFontSettingsMeasureSmaller) {
  TThmHost host(vt::Toolbar);
  auto *plain = Add<TThmItem>(&Root, "Font size");
  auto *small = Add<TThmItem>(&Root, "Font size");
  small->FontSettings().SetSize(50);
  TTbrView view(&host, nullptr, &Root, true);
  view.ValidatePositions();
  EXPECT_LT(Measured(view.Find(small)).width(), Measured(view.Find(plain)).width());
}

// The split button's button part ends where the arrow width begins from the right. With width W
// and arrow A, x = W - A - 1 is button and x = W - A is arrow.
TEST_F(ThemedItemsTest, SplitButtonPartsMeetAtTheArrowWidth) {
  TThmHost host(vt::Toolbar);
  auto *split = Add<TThmSubmenuItem>(&Root, "Colour");
  split->SetDropdownCombo(true);
  Add<TThmItem>(split, "Red");
  auto *plainSubmenu = Add<TThmSubmenuItem>(&Root, "More");
  auto *command = Add<TThmItem>(&Root, "Run");
  TTbrView view(&host, nullptr, &Root, true);
  view.ValidatePositions();
  TTbrItemViewer *viewer = view.Find(split);
  const int width = viewer->BoundsRect.width();
  // The theme metric the test treats as the arrow width, read from the default theme.
  const int arrow = ActiveTheme().IntegerMetric(10);
  EXPECT_TRUE(viewer->PointOnButtonPart(width - arrow - 1, 5));
  EXPECT_FALSE(viewer->PointOnButtonPart(width - arrow, 5));
  // A submenu without the combo split has no button part, while a plain command is button
  // everywhere.
  EXPECT_FALSE(view.Find(plainSubmenu)->PointOnButtonPart(1, 1));
  EXPECT_TRUE(view.Find(command)->PointOnButtonPart(1, 1));
  // The arrow part widens the button by the same width.
  auto *lone = Add<TThmSubmenuItem>(&Root, "Colour");
  view.ValidatePositions();
  // The split button measures exactly one arrow width wider than the lone submenu.
  EXPECT_EQ(Measured(viewer).width(), Measured(view.Find(lone)).width() + arrow);
}

TEST_F(ThemedItemsTest, SeparatorSizes) {
  auto *separator = new TThmSeparatorItem;
  // Negative sizes clamp to -1, which the last case below shows falls back to a stock size.
  separator->SetSize(-5);
  EXPECT_EQ(separator->Size(), -1);
  Root.Add(separator);
  // Size 0 measures nothing in either view. Size 10 is square in a toolbar but has no width of its
  // own in a popup menu, and -1 gives 6 x 6 in a toolbar.
  struct TCase {
    int ViewType, Size;
    QSize Expected;
  } cases[] = {
      {vt::Toolbar, 0, QSize(0, 0)},   {vt::PopupMenu, 0, QSize(0, 0)},
      {vt::Toolbar, 10, QSize(10, 10)}, {vt::PopupMenu, 10, QSize(0, 10)},
      {vt::Toolbar, -1, QSize(6, 6)}, // the theme has no size of its own: the stock one
  };
  // Each pass builds a fresh host and view over the same root, so the separator is measured again
  // under the new view type.
  for (const TCase &c : cases) {
    TThmHost host(c.ViewType);
    separator->SetSize(c.Size);
    TTbrView view(&host, nullptr, &Root, c.ViewType == vt::Toolbar);
    view.ValidatePositions();
    EXPECT_EQ(Measured(view.Find(separator)), c.Expected) << std::hex << c.ViewType << std::dec << " size " << c.Size;
  }

  // Size 0 paints nothing where another size paints a line.
  TThmHost host(vt::PopupMenu);
  TTbrView view(&host, nullptr, &Root, false);
  view.ValidatePositions();
  TTbrItemViewer *viewer = view.Find(separator);
  // Paints the separator at a given size into a white 40 x 12 image, reusing one viewer while only
  // the item's size changes.
  const auto paint = [&](int size) {
    separator->SetSize(size);
    QImage image(40, 12, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    TPainterCanvas canvas(painter);
    viewer->Paint(canvas, QRect(0, 0, 40, 12), false, false, false);
    return image;
  };
  QImage blank(40, 12, QImage::Format_ARGB32);
  blank.fill(Qt::white);
  // Size 0 leaves the image untouched, while size 12 draws something.
  EXPECT_EQ(paint(0), blank);
  EXPECT_NE(paint(12), blank);

  // The line's direction: across the line of buttons in a toolbar, turned
  // where it ends a wrapped line or the toolbar stands upright; across any
  // popup, the chevron's too.
  struct TDirection {
    // Horizontal is the expected direction. In a horizontal toolbar a plain separator is upright
    // and a line-end one is flat, an upright toolbar swaps both, and every non-toolbar case in the
    // table, including view type 0, paints flat whether or not LineSep is set.
    int ViewType;
    bool Toolbar, Vertical, LineSep, Horizontal;
  } directions[] = {
      {vt::Toolbar, true, false, false, false},     {vt::Toolbar, true, false, true, true},
      {vt::Toolbar, true, true, false, true},       {vt::Toolbar, true, true, true, false},
      {vt::PopupMenu, false, false, false, true},   {vt::ToolBoxPopup, false, false, false, true},
      {vt::ChevronPopup, false, false, false, true}, {vt::ChevronPopup, false, false, true, true},
      {0, false, false, false, true},
  };
  // Back to the stock size, so each pass paints a line.
  separator->SetSize(-1);
  for (const TDirection &d : directions) {
    TThmHost directionHost(d.ViewType);
    TTbrView directionView(&directionHost, nullptr, &Root, d.Toolbar);
    directionView.Orientation = d.Vertical ? tbvoVertical : tbvoHorizontal;
    directionView.ValidatePositions();
    TTbrItemViewer *v = directionView.Find(separator);
    // Set on the viewer after layout to force the line-end case.
    v->LineSep = d.LineSep;
    QImage image(20, 20, QImage::Format_ARGB32);
    QPainter painter(&image);
    TPainterCanvas canvas(painter);
    // Cleared just before painting, so only this separator's calls are compared.
    TSwitchTheme::SeparatorLines.clear();
    v->Paint(canvas, QRect(0, 0, 20, 20), false, false, false);
    EXPECT_EQ(TSwitchTheme::SeparatorLines, QString(d.Horizontal ? "-" : "|"))
        << std::hex << d.ViewType << std::dec << (d.Vertical ? " upright" : "") << (d.LineSep ? " line end" : "");
  }
}

// With items on both sides, the separator runs across the line of items: upright in horizontal,
// floating and menu-bar views, and flat in vertical toolbars and popups.
TEST_F(ThemedItemsTest, SeparatorsRunAcrossTheLineOfItems) {
  Add<TThmItem>(&Root, "Go");
  auto *separator = new TThmSeparatorItem;
  Root.Add(separator);
  Add<TThmItem>(&Root, "Stop");
  struct TCase {
    int ViewType;
    bool Toolbar;
    int Orientation;
    const char *Line;
  } cases[] = {
      {vt::Toolbar, true, tbvoHorizontal, "|"},
      {vt::Toolbar, true, tbvoVertical, "-"},
      {vt::Toolbar | vt::Floating, true, tbvoFloating, "|"},
      {vt::MenuBar, true, tbvoHorizontal, "|"},
      {vt::PopupMenu, false, tbvoHorizontal, "-"},
      {vt::ToolBoxPopup, false, tbvoHorizontal, "-"},
  };
  for (const TCase &c : cases) {
    TThmHost host(c.ViewType);
    TTbrView view(&host, nullptr, &Root, c.Toolbar);
    // Set before ValidatePositions, so the layout uses it.
    view.Orientation = c.Orientation;
    view.ValidatePositions();
    TTbrItemViewer *viewer = view.Find(separator);
    QImage image(60, 60, QImage::Format_ARGB32);
    QPainter painter(&image);
    TPainterCanvas canvas(painter);
    TSwitchTheme::SeparatorLines.clear();
    viewer->Paint(canvas, QRect(0, 0, 20, 20), false, false, false);
    EXPECT_EQ(TSwitchTheme::SeparatorLines, QString(c.Line)) << std::hex << c.ViewType << std::dec << " " << c.Orientation;
  }
}

// The themed measures, added up as the theme's metrics say, for a caption
// of measured size T and a 16 x 16 picture.
TEST_F(ThemedItemsTest, MeasuredSizesAddUpAsTheThemeSays) {
  // One blank 16 x 16 picture, so items with image index 0 have a picture to measure.
  TTbrPixelImageList images(16, 16);
  images.Add(QImage(16, 16, QImage::Format_ARGB32));
  // Shorthand for theme integer metrics in the expected formulas; indexes are passed as the theme
  // takes them.
  const auto m = [](int index) { return ActiveTheme().IntegerMetric(index); };
  // For example, a toolbar caption measuring 30 x 15 expects 6 + 30 + 4 = 40 by 6 + 15 = 21. A
  // lone picture expects 23 by 22, and a caption beside a picture adds 16 + 1 = 17 to the width
  // and takes the larger of the two heights.
  struct TCase {
    const char *Name;
    int ViewType;
    const char *Caption;
    bool Image;
    TTbrItemOptions Options;
    bool Submenu;
    std::function<QSize(QSize text, const QFont &font)> Expected;
    int Orientation = tbvoHorizontal;
    bool Turned = false;  // the caption is measured turned
  } cases[] = {
      {"toolbar caption", vt::Toolbar, "Bold", false, 0, false,
       [](QSize t, const QFont &) { return QSize(6 + t.width() + 4, 6 + t.height()); }},
      {"toolbar picture", vt::Toolbar, "", true, 0, false, [](QSize, const QFont &) { return QSize(6 + 16 + 1, 22); }},
      {"toolbar caption and picture on its left", vt::Toolbar, "Bold", true, 0, false,
       [](QSize t, const QFont &) { return QSize(6 + t.width() + 4 + 16 + 1, std::max(6 + t.height(), 22)); }},
      {"toolbar picture above the caption", vt::Toolbar, "Bold", true, tboImageAboveCaption, false,
       [](QSize t, const QFont &) { return QSize(std::max(6 + t.width() + 4, 16 + 7), 6 + t.height() + 16); }},
      {"toolbar drop-down arrow", vt::Toolbar, "Size", false, tboDropdownArrow, true,
       [&](QSize t, const QFont &) { return QSize(6 + t.width() + 4 + m(20), 6 + t.height()); }},
      {"toolbar picture above a drop-down arrow", vt::Toolbar, "", true, tboImageAboveCaption | tboDropdownArrow, true,
       [&](QSize, const QFont &) { return QSize(std::max(16 + 7, m(20) + 16 + 9), 6 + 16); }},
      {"toolbar picture above a caption narrower than it", vt::Toolbar, "I", true, tboImageAboveCaption, false,
       [](QSize t, const QFont &) { return QSize(16 + 7, 6 + t.height() + 16); }},
      {"vertical toolbar turned caption", vt::Toolbar, "Bold", false, 0, false,
       [](QSize t, const QFont &) { return QSize(6 + t.width(), 6 + t.height() + 4); }, tbvoVertical, true},
      {"vertical toolbar drop-down arrow", vt::Toolbar, "Size", false, tboDropdownArrow, true,
       [&](QSize t, const QFont &) { return QSize(6 + t.width(), 6 + t.height() + 4 + m(20)); }, tbvoVertical, true},
      {"menu entry", vt::PopupMenu, "Open", false, 0, false,
       [&](QSize t, const QFont &font) {
         const QFontMetrics metrics(font);
         // The entry height is the larger of twice metric 30 plus the caption height plus any
         // positive leading, and twice metric 30 plus 16.
         const int height = std::max(2 * m(30) + t.height() + std::max(0, metrics.leading()), 2 * m(30) + 16);
         const int column = PopupImageColumn(font, QSize(16, 16));
         // The width adds the caption, twice metric 31, metrics 32 to 34, the popup picture column
         // and the entry height once more.
         return QSize(2 * m(31) + t.width() + m(32) + column + m(33) + m(34) + height, height);
       }},
      {"menu entry with a shortcut", vt::PopupMenu, "Open\tCtrl+O", false, 0, false,
       [&](QSize t, const QFont &font) {
         const QFontMetrics metrics(font);
         const int height = std::max(2 * m(30) + t.height() + std::max(0, metrics.leading()), 2 * m(30) + 16);
         const int column = PopupImageColumn(font, QSize(16, 16));
         // The text after the tab is measured on its own and adds its width plus the entry height
         // less 6.
         const int shortCut = MeasureCaption(font, "Ctrl+O", false, true).width() + height - 6;
         return QSize(2 * m(31) + t.width() + m(32) + column + m(33) + m(34) + shortCut + height, height);
       }},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    TThmHost host(c.ViewType);
    TTbrRootItem root;
    // The cast gives both arms of the conditional one type.
    TThmCustomItem *item = c.Submenu ? static_cast<TThmCustomItem *>(Add<TThmSubmenuItem>(&root, c.Caption))
                                     : Add<TThmItem>(&root, c.Caption);
    // Gives the submenu one entry.
    if (c.Submenu)
      Add<TThmItem>(item, "Entry");
    item->SetOptions(c.Options);
    if (c.Image) {
      item->SetImages(&images);
      item->SetImageIndex(0);
      // Image and text mode, so both caption and picture count in the measure.
      item->SetDisplayMode(TTbrItemDisplayMode::nbdmImageAndText);
    }
    // Every case except the popup menu builds a toolbar view.
    const bool toolbar = c.ViewType != vt::PopupMenu;
    TTbrView view(&host, nullptr, &root, toolbar);
    view.Orientation = c.Orientation;
    view.ValidatePositions();
    const QFont font = host.TextMeasure.Font();
    // Only the part before the tab is the caption passed as T; the shortcut is measured inside the
    // expected function.
    const QString caption = QString::fromLatin1(c.Caption).section(QLatin1Char('\t'), 0, 0);
    // Turned cases measure the caption turned, matching the vertical view's caption.
    const QSize text = MeasureCaption(font, caption, c.Turned, c.Turned || !toolbar);
    EXPECT_EQ(Measured(view.Find(item)), c.Expected(text, font));
  }
}

// A caption beside its picture starts 3 pixels right of it; below it, one
// pixel under it, or 4 when the caption is turned.
TEST_F(ThemedItemsTest, CaptionsArePlacedBesideOrBelowThePicture) {
  TTbrPixelImageList images(16, 16);
  images.Add(QImage(16, 16, QImage::Format_ARGB32));
  struct TCase {
    const char *Name;
    int Orientation;
    TTbrItemOptions Options;
    std::function<QRect(QRect body)> Expected;
  } cases[] = {
      {"picture on its left", tbvoHorizontal, 0, [](QRect b) { return b.adjusted(16 + 3, 0, 0, 0); }},
      {"picture above", tbvoHorizontal, tboImageAboveCaption, [](QRect b) { return b.adjusted(0, 16 + 1, 0, 0); }},
      {"picture above a turned caption", tbvoVertical, 0, [](QRect b) { return b.adjusted(0, 16 + 4, 0, 0); }},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    TThmHost host(vt::Toolbar);
    TTbrRootItem root;
    TThmItem *item = Add<TThmItem>(&root, "Bold");
    item->SetOptions(c.Options);
    item->SetImages(&images);
    item->SetImageIndex(0);
    item->SetDisplayMode(TTbrItemDisplayMode::nbdmImageAndText);
    TTbrView view(&host, nullptr, &root, true);
    view.Orientation = c.Orientation;
    view.ValidatePositions();
    TTbrItemViewer *viewer = view.Find(item);
    // The client rectangle is the measured size; the expected caption rectangle starts from it
    // shrunk by 2 on every side.
    const QRect client(QPoint(0, 0), Measured(viewer));
    QImage image(client.size(), QImage::Format_ARGB32);
    QPainter painter(&image);
    TPainterCanvas canvas(painter);
    canvas.SetFont(host.TextMeasure.Font());
    TSwitchTheme::CaptionRects.clear();
    viewer->Paint(canvas, client, false, false, false);
    // Fatal, because indexing the list below needs exactly one painted caption.
    ASSERT_EQ(TSwitchTheme::CaptionRects.size(), 1);
    EXPECT_EQ(TSwitchTheme::CaptionRects[0], c.Expected(client.adjusted(2, 2, -2, -2)));
  }
}

// Hover, a tick and a disabled state each change the pixels of an otherwise identical menu entry.
TEST_F(ThemedItemsTest, MenuEntryStatesPaintDifferently) {
  TThmHost host(vt::PopupMenu);
  auto *normal = Add<TThmItem>(&Root, "&Open");
  auto *ticked = Add<TThmItem>(&Root, "&Open");
  ticked->SetChecked(true);
  auto *disabled = Add<TThmItem>(&Root, "&Open");
  disabled->SetEnabled(false);
  TTbrView view(&host, nullptr, &Root, false);
  view.ValidatePositions();
  // Paints one entry into a transparent image the size of its bounds, and checks that Paint
  // reports having painted.
  const auto paint = [&](TTbrCustomItem *item, bool hover) {
    TTbrItemViewer *viewer = view.Find(item);
    QImage image(viewer->BoundsRect.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    TPainterCanvas canvas(painter);
    canvas.SetFont(host.TextMeasure.Font());
    EXPECT_TRUE(viewer->Paint(canvas, QRect(QPoint(0, 0), image.size()), hover, false, false));
    return image;
  };
  const QImage plain = paint(normal, false);
  EXPECT_NE(paint(normal, true), plain);
  EXPECT_NE(paint(ticked, false), plain);
  EXPECT_NE(paint(disabled, false), plain);
}

TEST_F(ThemedItemsTest, PaintInfoOfASplitButtonAndADropDown) {
  TThmHost host(vt::Toolbar);
  auto *split = Add<TThmSubmenuItem>(&Root, "Colour");
  split->SetDropdownCombo(true);
  auto *dropDown = Add<TThmSubmenuItem>(&Root, "Size");
  dropDown->SetOptions(tboDropdownArrow);
  auto *ticked = Add<TThmItem>(&Root, "Bold");
  ticked->SetChecked(true);
  ticked->SetEnabled(false);
  TTbrView view(&host, nullptr, &Root, true);
  view.ValidatePositions();
  const auto info = [&](TTbrCustomItem *item, bool hover) {
    return static_cast<TThmItemViewer *>(view.Find(item))->PaintInfo(hover, false);
  };
  // The split button is hovered and the drop-down is not; the ticked item is hovered while
  // disabled.
  const ItemPaintInfo s = info(split, true), d = info(dropDown, false), t = info(ticked, true);
  EXPECT_EQ(s.ViewType, vt::Toolbar);
  // AppActive is masked off, so the check holds whether or not that bit is set.
  EXPECT_EQ(s.ItemOptions & ~ipo::AppActive, ipo::ToolbarStyle | ipo::Submenu | ipo::Combo);
  // A split button reports combo part 2, and a drop-down with an arrow only reports part 1.
  EXPECT_EQ(s.ComboPart, 2);
  EXPECT_EQ(s.HoverKind, 2);
  EXPECT_EQ(d.ComboPart, 1);
  EXPECT_EQ(t.HoverKind, 1); // disabled, highlighted by the keyboard
  EXPECT_TRUE(t.Selected);
  EXPECT_FALSE(t.Enabled);
  // The state flags combine disabled, hover and checked at once.
  EXPECT_EQ(StateFlagsOf(t), isf::Disabled | isf::Hover | isf::Checked);
}

// The popup's view type follows the opening item: a toolbox submenu opens a toolbox popup, the
// chevron flag turns a plain menu into a chevron popup, and a null item falls back to a popup
// menu.
TEST_F(ThemedItemsTest, PopupViewTypesByTheOpeningItem) {
  auto *menu = Add<TThmSubmenuItem>(&Root, "Menu");
  auto *toolBox = Add<TThmSubmenuItem>(&Root, "Tools");
  toolBox->SetToolBoxPopup(true);
  EXPECT_EQ(ThemedPopupViewType(menu, false), vt::PopupMenu);
  EXPECT_EQ(ThemedPopupViewType(toolBox, false), vt::ToolBoxPopup);
  EXPECT_EQ(ThemedPopupViewType(menu, true), vt::ChevronPopup);
  EXPECT_EQ(ThemedPopupViewType(nullptr, false), vt::PopupMenu);
}

// With overlap on, the popup moves up one pixel, from 70 to 69, over the parent button's bottom
// edge at 50 + 20 = 70, while its size stays the same. That path also asks for the popup sound.
TEST_F(ThemedItemsTest, ThemedPlacementOverlapsTheButtonByOnePixel) {
  auto *menu = Add<TThmSubmenuItem>(&Root, "Menu");
  const auto place = [&](bool overlap) {
    TSwitchTheme::PlaceWithOverlap = overlap;
    TTbrPopupPlacement data;
    data.MonitorRect = QRect(0, 0, 1024, 768);
    data.ParentItemRect = QRect(100, 50, 40, 20);
    data.NCSizeX = data.NCSizeY = 3;
    data.X = 100;
    data.Y = 70;
    data.W = 120;
    data.H = 200;
    // A parent view that exists and shows the opening button's rectangle.
    TTbrPopupParentView parent;
    parent.Exists = true;
    parent.ShownViewerRects = {QRect(100, 50, 40, 20)};
    menu->PlacePopup(data, parent);
    return data;
  };
  const TTbrPopupPlacement stock = place(false), themed = place(true);
  EXPECT_EQ(QRect(stock.X, stock.Y, stock.W, stock.H), QRect(100, 70, 120, 200));
  EXPECT_EQ(QRect(themed.X, themed.Y, themed.W, themed.H), QRect(100, 69, 120, 200));
  EXPECT_TRUE(themed.PlayPopupSound);
}

// Add returns the listener's position; adding first again returns 0 without a second entry, so
// each message reaches each listener once, in registration order.
TEST_F(ThemedItemsTest, RelayPassesThemeChangesOnInOrderWithoutDuplicates) {
  struct TRecorder : TThmListener {
    QStringList *Log;
    QString Name;
    void Dispatch(TThmMessage &message) override {
      Log->append(QStringLiteral("%1:%2:%3").arg(Name).arg(message.Msg, 0, 16).arg(message.WParam));
    }
  };
  QStringList log;
  TRecorder first, second;
  first.Log = second.Log = &log;
  first.Name = "first";
  second.Name = "second";
  TThmNexus *nexus = ThemeNexus();
  ASSERT_NE(nexus, nullptr);
  EXPECT_EQ(nexus->Add(&first), 0);
  EXPECT_EQ(nexus->Add(&second), 1);
  EXPECT_EQ(nexus->Add(&first), 0);
  // One system change sends three messages whose WParam runs from 1 to 3, each reaching both
  // listeners before the next is sent.
  ThemeManager().SystemChanged();
  EXPECT_EQ(log, QStringList({"first:53a:1", "second:53a:1", "first:53a:2", "second:53a:2", "first:53a:3",
                              "second:53a:3"}));
  // Removed before the recorders leave scope.
  nexus->Remove(&first);
  nexus->Remove(&second);
}

TEST_F(ThemedItemsTest, AToolbarButtonReleasedUnderTheMouseRunsWithoutItsOwnPress) {
  // The stock button runs only after its own press; the themed one also
  // when the press began elsewhere (a drag across the bar).
  TThmHost host(vt::Toolbar);
  auto *themed = Add<TThmItem>(&Root, "Themed");
  auto *stock = Add<TTbrCustomItem>(&Root, "Stock");
  auto *disabled = Add<TThmItem>(&Root, "Off");
  disabled->SetEnabled(false);
  TTbrView view(&host, nullptr, &Root, true);
  view.ValidatePositions();
  struct TCase {
    TTbrCustomItem *Item;
    bool Runs;
  } cases[] = {{themed, true}, {stock, false}, {disabled, false}};
  for (const TCase &c : cases) {
    // Each pass clears the last action and enters menu mode, so a mouse move alone selects the
    // item and the release arrives with no press.
    view.DoneAction = {};
    view.SetMenuMode(true);
    const QPoint at = view.Find(c.Item)->BoundsRect.center();
    view.HandleMouseMove(at);
    ASSERT_EQ(view.Selected(), view.Find(c.Item));
    view.HandleMouseUp(at);
    // Only the enabled themed button records itself as the clicked item.
    EXPECT_EQ(view.DoneAction.ClickItem == c.Item, c.Runs) << c.Item->Caption().toStdString();
    // Leaves menu mode, so the next pass starts from the same state.
    view.SetMenuMode(false);
  }
}

// One child whose IsListItem is true makes the combo's popup a list popup; with overlap on, only
// the plain menu asks for the popup sound.
TEST_F(ThemedItemsTest, AListItemsPopupIsAListWithoutSound) {
  struct TListItem : TThmCustomItem {
    bool IsListItem() const override { return true; }
  };
  auto *combo = Add<TThmSubmenuItem>(&Root, "Font");
  combo->Add(new TListItem);
  EXPECT_EQ(ThemedPopupViewType(combo, false), vt::ListPopup);
  auto *menu = Add<TThmSubmenuItem>(&Root, "Menu");
  Add<TThmItem>(menu, "One");
  TSwitchTheme::PlaceWithOverlap = true;
  for (TThmCustomItem *item : {static_cast<TThmCustomItem *>(combo), static_cast<TThmCustomItem *>(menu)}) {
    TTbrPopupPlacement data;
    data.MonitorRect = QRect(0, 0, 800, 600);
    data.ParentItemRect = QRect(10, 10, 40, 20);
    data.X = 10;
    data.Y = 30;
    data.W = data.H = 50;
    // Placement here uses a default-constructed parent view.
    item->PlacePopup(data, TTbrPopupParentView{});
    EXPECT_EQ(data.PlayPopupSound, item == menu) << item->Caption().toStdString();
  }
}

// In a vertical toolbar, an item with no layout of its own turns its caption, uses thmlGlyphTop
// and measures taller than wide; an item set to thmlGlyphLeft keeps its caption flat and measures
// wider than tall.
TEST_F(ThemedItemsTest, CaptionsTurnOnVerticalToolbarsUnlessTheItemChoosesItsLayout) {
  TThmHost host(vt::Toolbar);
  auto *turned = Add<TThmItem>(&Root, "A long caption");
  auto *flat = Add<TThmItem>(&Root, "A long caption");
  flat->SetLayout(TThmItemLayout::thmlGlyphLeft);
  TTbrView view(&host, nullptr, &Root, true);
  view.Orientation = tbvoVertical;
  auto *turnedViewer = static_cast<TThmItemViewer *>(view.Find(turned));
  auto *flatViewer = static_cast<TThmItemViewer *>(view.Find(flat));
  EXPECT_TRUE(turnedViewer->TextRotated());
  EXPECT_FALSE(flatViewer->TextRotated());
  const QSize turnedSize = Measured(turnedViewer), flatSize = Measured(flatViewer);
  EXPECT_GT(turnedSize.height(), turnedSize.width());
  EXPECT_GT(flatSize.width(), flatSize.height());
  EXPECT_EQ(turnedViewer->EffectiveLayout(), TThmItemLayout::thmlGlyphTop);
}

TEST_F(ThemedItemsTest, PlainItemsInAThemedViewArePaintedThroughTheTheme) {
  // Entries of the framework's own (the recently used files) in a themed menu.
  TThmHost host(vt::PopupMenu);
  Add<TTbrCustomItem>(&Root, "&1 cards.qel");
  Root.Add(new TTbrSeparatorItem);
  Add<TTbrCustomItem>(&Root, "&2 recipes.qel");
  TTbrView view(&host, nullptr, &Root, false);
  view.ValidatePositions();
  // The height reaches the bottom of the third viewer; QRect's bottom is inclusive, hence the + 1.
  const QSize size(120, view.Viewers(2)->BoundsRect.bottom() + 1);
  // Paints all subitems with the given stock painter; an empty painter paints nothing, as the
  // blank comparison shows.
  const auto paint = [&](const TStockViewerPainter &stock) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    TPainterCanvas canvas(painter);
    canvas.SetFont(host.TextMeasure.Font());
    DrawViewSubitems(canvas, view, QRect(), stock);
    return image;
  };
  QImage blank(size, QImage::Format_ARGB32);
  blank.fill(Qt::white);
  EXPECT_EQ(paint({}), blank);
  // With the themed painter, each of the two entries and the stock separator changes its own area.
  const QImage themed = paint(&PaintStockViewerThemed);
  for (int i = 0; i < 3; ++i)
    EXPECT_NE(themed.copy(view.Viewers(i)->BoundsRect), blank.copy(view.Viewers(i)->BoundsRect)) << i;
}
