/*
 * Starts the themed item set on first use, gives themed items their layout, minimum-size and font
 * overrides, and implements the viewers that measure and paint those items through the active
 * theme. Painting builds one ItemPaintInfo from the viewer's state (PaintInfo). It then splits the
 * client rect into button body, arrow part, glyph and caption, and hands each piece to a theme
 * call. Measuring follows the same split, so the painted parts fit the measured size. Every theme
 * access goes through ActiveTheme, which calls StartThemedItems first, so the relay and the
 * "Default" theme exist before any measure or paint. PaintStockViewerThemed and
 * DrawItemImageWithState let viewers and items outside the set paint through the same theme.
 */
#include "toolbars/paint/thmitems.h"

#include "toolbars/paint/thmedititem.h"

#include "toolbars/core/thmnexus.h"
#include "toolbars/core/tbtext.h"
#include "toolbars/paint/pixelimagelist.h"
#include "toolbars/paint/thmdefaulttheme.h"
#include "toolbars/paint/verticaltext.h"

#include <QFontMetrics>

#include <algorithm>
#include <memory>
#include <utility>

namespace qel::toolbars {

// ---------------------------------------------------------------------------
// The themed item set's life

namespace {

// The relay made by StartThemedItems. Freed only by StopThemedItems: one
// left at program end stays, as the theme manager and registry it would
// talk to may be gone by then.
TThmNexus *OwnedNexus = nullptr;

// Integer metric `index` of the active theme; each call goes through ActiveTheme, so even a
// measure can start the themed item set.
int Metric(int index) { return ActiveTheme().IntegerMetric(index); }

// True when any bit of `option` is set in the item's effective options.
bool HasOption(const TTbrCustomItem *item, int option) { return (item->EffectiveOptions() & option) != 0; }

// A split button needs both styles; Combo without Submenu is treated as an ordinary button here.
bool IsSplitButton(const TTbrCustomItem *item) { return item->HasStyle(tbis::Submenu) && item->HasStyle(tbis::Combo); }

// A submenu item shows an arrow when it is split or carries tboDropdownArrow; a plain submenu
// without that option gets no arrow part.
bool HasDropdownArrow(const TTbrCustomItem *item) {
  return item->HasStyle(tbis::Submenu) && (item->HasStyle(tbis::Combo) || HasOption(item, tboDropdownArrow));
}

// Factories handed out by ViewerClass, matching TTbrViewerFactory so the view can build a themed
// viewer for each item.
TTbrItemViewer *MakeItemViewer(TTbrView *view, TTbrCustomItem *item, int groupLevel) {
  return new TThmItemViewer(view, item, groupLevel);
}

TTbrItemViewer *MakeSeparatorViewer(TTbrView *view, TTbrCustomItem *item, int groupLevel) {
  return new TThmSeparatorItemViewer(view, item, groupLevel);
}

} // namespace

// Any installed relay, this file's or one set by other code, makes the call do nothing, so a relay
// set elsewhere is never replaced.
void StartThemedItems() {
  if (ThemeNexus())
    return;
  // Every EThemeError from registration is swallowed, and the relay is made in any case.
  try {
    RegisterTheme("Default", &ThemeClassOf<TThmDefaultTheme>);
  } catch (const EThemeError &) {
    // Registered already: the relay takes the one there is.
  }
  // The relay is complete before it is installed, and OwnedNexus keeps it so that StopThemedItems
  // can tell it apart from a relay set elsewhere.
  OwnedNexus = new TThmNexus("Default");
  SetThemeNexus(OwnedNexus);
}

void StopThemedItems() {
  // Uninstalls only when the installed relay is this file's own, so a relay set by other code
  // stays in place.
  if (ThemeNexus() == OwnedNexus)
    SetThemeNexus(nullptr);
  // OwnedNexus is cleared while it is deleted, so a second stop deletes nullptr, which does
  // nothing, and a later start makes a fresh relay.
  delete std::exchange(OwnedNexus, nullptr);
}

TThmTheme &ActiveTheme() {
  // Starting here lets any paint or measure run without an explicit StartThemedItems call.
  StartThemedItems();
  // A relay installed elsewhere may hold a theme that is not a TThmTheme, or none; both cases
  // throw rather than return a reference.
  auto *theme = dynamic_cast<TThmTheme *>(ThemeNexus()->Theme());
  if (!theme)
    throw EThemeError("The active theme cannot paint");
  return *theme;
}

// Folds a paint info into isf:: bits for the font and image events. Any nonzero HoverKind sets
// Hover. Example: Enabled false, HoverKind 1, Selected true gives 1 | 2 | 8 = 11.
int StateFlagsOf(const ItemPaintInfo &info) {
  int flags = 0;
  if (!info.Enabled)
    flags |= isf::Disabled;
  if (info.HoverKind != 0)
    flags |= isf::Hover;
  if (info.Pushed)
    flags |= isf::Pushed;
  if (info.Selected)
    flags |= isf::Checked;
  return flags;
}

// ---------------------------------------------------------------------------
// Items

TThmCustomItem::TThmCustomItem() {
  // Any font-setting change calls Change(true), not Invalidate's Change(false), because a face or
  // size override changes the measured extent.
  FFontSettings.OnChange = [this] { Change(true); };
}

// Each setter compares first, so setting the current value raises no change; layout, minimum
// sizes, stretch and combo all affect measuring, hence Change(true).
void TThmCustomItem::SetLayout(TThmItemLayout value) {
  if (value == FLayout)
    return;
  FLayout = value;
  Change(true);
}

void TThmCustomItem::SetMinWidth(int value) {
  if (value == FMinWidth)
    return;
  FMinWidth = value;
  Change(true);
}

void TThmCustomItem::SetMinHeight(int value) {
  if (value == FMinHeight)
    return;
  FMinHeight = value;
  Change(true);
}

// Stretch and DropdownCombo are kept as style bits rather than fields, so the getters always read
// what SetItemStyle stored.
void TThmCustomItem::SetStretch(bool value) {
  if (value == Stretch())
    return;
  SetItemStyle(value ? TTbrItemStyle(ItemStyle() | tbis::Stretch) : TTbrItemStyle(ItemStyle() & ~tbis::Stretch));
  Change(true);
}

void TThmCustomItem::SetDropdownCombo(bool value) {
  if (value == DropdownCombo())
    return;
  SetItemStyle(value ? TTbrItemStyle(ItemStyle() | tbis::Combo) : TTbrItemStyle(ItemStyle() & ~tbis::Combo));
  Change(true);
}

// The view argument is ignored: every view gets a themed viewer for this item.
TTbrViewerFactory TThmCustomItem::ViewerClass(TTbrView *) const { return &MakeItemViewer; }

// The sound is decided only when the theme's Boolean metric 1 is on, and then a list popup plays
// none; otherwise PlayPopupSound stays as placement left it.
bool TThmCustomItem::PlacePopup(TTbrPopupPlacement &data, const TTbrPopupParentView &parent) {
  const bool openLeft = ThemedPlacePopup(data, parent);
  if (ActiveTheme().BooleanMetric(1))
    data.PlayPopupSound = !IsPopupKind(ThemedPopupViewType(this, false), vt::ListPopup);
  return openLeft;
}

// The styles are OR'd into whatever the base constructor set, so they add to the defaults rather
// than replace them.
TThmSubmenuItem::TThmSubmenuItem() { SetItemStyle(ItemStyle() | tbis::Submenu | tbis::SubitemsEditable); }

// Clamps before comparing, so SetSize(-5) on a separator already at -1 raises no change.
void TThmSeparatorItem::SetSize(int value) {
  value = std::max(value, -1);
  if (value == FSize)
    return;
  FSize = value;
  Change(true);
}

TTbrViewerFactory TThmSeparatorItem::ViewerClass(TTbrView *) const { return &MakeSeparatorViewer; }

// A chevron outranks everything else, and a null parent gives a plain menu.
int ThemedPopupViewType(const TTbrCustomItem *parentItem, bool chevron) {
  if (chevron)
    return vt::ChevronPopup;
  if (!parentItem)
    return vt::PopupMenu;
  // The list test looks at the item that holds the children, which may differ from parentItem,
  // while the tool-box test asks parentItem itself. A single themed list child therefore gives a
  // list popup even when parentItem would open a tool box.
  const TTbrCustomItem *shown = TTbrCustomItem::ItemContainingItems(const_cast<TTbrCustomItem *>(parentItem));
  if (shown->Count() == 1)
    if (auto *only = dynamic_cast<const TThmCustomItem *>(shown->Items(0)); only && only->IsListItem())
      return vt::ListPopup;
  if (auto *themed = dynamic_cast<const TThmCustomItem *>(parentItem); themed && themed->OpensToolBox())
    return vt::ToolBoxPopup;
  return vt::PopupMenu;
}

bool ThemedPlacePopup(TTbrPopupPlacement &data, const TTbrPopupParentView &parent) {
  // Without metric 1, the free stock PlacePopup runs on untouched data; the call below also
  // resolves to that free function, not to the item's member.
  if (!ActiveTheme().BooleanMetric(1))
    return PlacePopup(data, parent);
  // The popup overlaps its opening button by one pixel: the edges that
  // touch move in by one around the stock placement.
  if (data.PositionAsSubmenu) {
    // A submenu is shifted by the old non-client size before that size is zeroed; non-client sizes
    // are zeroed for every popup.
    data.X += data.NCSizeX;
    data.Y += data.NCSizeY;
  }
  data.NCSizeX = data.NCSizeY = 0;
  // For a dropdown, the parent rect loses one pixel at the right and bottom. Example: parent x 10,
  // width 40 gives oldRight 50, so a popup at X 50 moves to 49. A popup lying wholly left of the
  // shrunk rect moves right by one instead.
  if (!data.PositionAsSubmenu) {
    QRect &p = data.ParentItemRect;
    const int oldRight = p.x() + p.width();
    p.setWidth(std::max(0, p.width() - 1));
    if (data.X == oldRight)
      data.X = p.x() + p.width();
    if (p.x() >= data.X + data.W)
      ++data.X;
    const int oldBottom = p.y() + p.height();
    p.setHeight(std::max(0, p.height() - 1));
    if (data.Y == oldBottom)
      data.Y = p.y() + p.height();
    if (p.y() >= data.Y + data.H)
      ++data.Y;
    // W and H shrink by one only for the stock call and are restored after it, so the popup keeps
    // its size while its position includes the overlap.
    --data.W;
    --data.H;
  }
  const bool openLeft = PlacePopup(data, parent);
  if (!data.PositionAsSubmenu) {
    ++data.W;
    ++data.H;
  }
  return openLeft;
}

// ---------------------------------------------------------------------------
// Item viewer: measuring

QSize TThmItemViewer::ImageSize() const {
  const TTbrImageList *images = ImageList();
  return images ? QSize(images->Width(), images->Height()) : QSize(0, 0);
}

// An image shows only with an index of 0 or more. nbdmTextOnlyInMenus shows it in toolbar style
// only, and every other mode hides it.
bool TThmItemViewer::ImageVisible() const {
  const TTbrItemDisplayMode mode = Item->DisplayMode();
  return Item->ImageIndex() >= 0 &&
         (mode == TTbrItemDisplayMode::nbdmDefault || mode == TTbrItemDisplayMode::nbdmImageAndText ||
          (mode == TTbrItemDisplayMode::nbdmTextOnlyInMenus && IsToolbarStyle()));
}

// A tool-box popup's viewers answer true, so they get toolbar measuring, painting and mouse-up
// handling.
bool TThmItemViewer::IsToolbarStyle() const {
  return TTbrItemViewer::IsToolbarStyle() || IsPopupKind(GetViewType(View), vt::ToolBoxPopup);
}

bool TThmItemViewer::IsToolbarSize() const {
  return TTbrItemViewer::IsToolbarSize() || IsPopupKind(GetViewType(View), vt::ToolBoxPopup);
}

// Reads the ToolBoxPopup field, not the overridable OpensToolBox, and needs a submenu too.
int TThmItemViewer::AccessibleRole() const {
  if (auto *themed = dynamic_cast<const TThmCustomItem *>(Item);
      themed && themed->ToolBoxPopup() && Item->HasStyle(tbis::Submenu))
    return 58; // button drop-down grid
  return TTbrItemViewer::AccessibleRole();
}

unsigned TThmItemViewer::TextFormatFlags() const {
  // With no host, keyboard cues count as on. Prefixes are hidden only when cues are off, the view
  // hides accelerators until the keyboard is used, and they have not been shown yet.
  const bool cuesOn = View->Host() ? View->Host()->KeyboardCuesOn() : true;
  if (!cuesOn && (View->Style & tbvsHideAccelsUntilKeyboard) && !(View->State & tbvsAccelsShown))
    return TextHidePrefix;
  return 0;
}

// The default option's bold comes first so the settings applied after it win, and OnAdjustFont
// runs last and sees the overridden font and colour. Edit items get the settings but no event, and
// other items get only the bold.
void TThmItemViewer::AdjustFont(QFont &font, TColor &color, int stateFlags, TColor face) {
  if (HasOption(Item, tboDefault))
    font.setBold(true);
  if (auto *themed = dynamic_cast<TThmCustomItem *>(Item)) {
    themed->FontSettings().Apply(font, color, face);
    if (themed->OnAdjustFont)
      themed->OnAdjustFont(themed, this, font, color, stateFlags);
  } else if (auto *edit = dynamic_cast<TThmEditItem *>(Item)) {
    edit->FontSettings().Apply(font, color, face);
  }
}

// Measures in the adjusted font, so a size or bold override changes the extent; stateFlags 0 lets
// the font event see a normal-state item.
QSize TThmItemViewer::MeasureText(const QFont &viewFont, const QString &text, int stateFlags, bool rotated,
                                  bool singleLine) {
  // Empty text returns early, so the font event is not raised for it.
  if (text.isEmpty())
    return QSize(0, 0);
  QFont font = viewFont;
  TColor color = ThmNoColor;
  AdjustFont(font, color, stateFlags);
  return MeasureCaption(font, text, rotated, singleLine);
}

// An explicit item layout wins; otherwise the glyph goes on top for tboImageAboveCaption or any
// vertical view, and to the left elsewhere.
TThmItemLayout TThmItemViewer::EffectiveLayout() const {
  if (auto *themed = dynamic_cast<const TThmCustomItem *>(Item); themed && themed->Layout() != TThmItemLayout::thmlAuto)
    return themed->Layout();
  if (HasOption(Item, tboImageAboveCaption) || View->Orientation == tbvoVertical)
    return TThmItemLayout::thmlGlyphTop;
  return TThmItemLayout::thmlGlyphLeft;
}

// Only auto-layout items in a vertical, toolbar-style view turn their text, and either option
// prevents it.
bool TThmItemViewer::TextRotated() const {
  auto *themed = dynamic_cast<const TThmCustomItem *>(Item);
  return View->Orientation == tbvoVertical && IsToolbarStyle() &&
         (!themed || themed->Layout() == TThmItemLayout::thmlAuto) && !HasOption(Item, tboImageAboveCaption) &&
         !HasOption(Item, tboNoRotation);
}

int TThmItemViewer::PopupMargin(const QFont &font) const { return PopupImageColumn(font, ImageSize()); }

// The column keeps the picture's aspect ratio at the row height, and the max(1, …) keeps the
// divisor above zero. Example: with Metric(30) of 2, m is 4; a font height of 15 with leading 0
// and a 16 x 16 picture give rows max(19, 20) = 20, and a column of 20 * 20 / 20 = 20.
int PopupImageColumn(const QFont &font, QSize image) {
  if (image.width() <= 0 || image.height() <= 0)
    image = QSize(16, 16);
  const int m = 2 * Metric(30);
  const QFontMetrics metrics(font);
  const int rows = std::max(metrics.height() + std::max(0, metrics.leading()) + m, image.height() + m);
  return rows * (image.width() + m) / std::max(1, image.height() + m);
}

// Sizes follow the order Paint lays out: a 6-pixel frame, the caption plus 4 along its run, then
// the glyph, then the arrow. Example: glyph left, caption 40 x 15, 16 x 16 image, Wide: width 6 +
// 40 + 4 + 16 + 1 = 67, height max(21, 22) = 22.
void TThmItemViewer::MeasureSize(const TTbrTextMeasure &measure, bool bold, int &width, int &height) {
  (void)bold; // the item's own font rules decide (AdjustFont)
  const QFont viewFont = MeasureFont(measure);
  QSize image = ImageSize();
  if (image.width() <= 0 || image.height() <= 0)
    image = QSize(0, 0);
  const bool toolbarStyle = IsToolbarStyle();
  const bool rotated = TextRotated();
  const bool captionShown = CaptionShown();
  QSize text;
  // Rotated and menu captions are measured as one line; flat toolbar captions may span several
  // lines.
  if (captionShown)
    text = MeasureText(viewFont, GetCaptionText(), 0, rotated, rotated || !toolbarStyle);
  const TThmItemLayout layout = EffectiveLayout();
  const bool imageVisible = ImageVisible() && !image.isEmpty();
  const bool vertical = View->Orientation == tbvoVertical;

  if (toolbarStyle) {
    width = height = 6;
    if (captionShown) {
      width += text.width();
      height += text.height();
      (rotated ? height : width) += 4;
    }
    if (imageVisible) {
      if (layout == TThmItemLayout::thmlGlyphLeft) {
        width += image.width() + (Wide ? 1 : 0);
        height = std::max(height, image.height() + 6);
      } else {
        height += image.height();
        width = std::max(width, image.width() + 7);
      }
    }
    // A split button adds Metric(10), the width that Paint cuts off for the arrow part. An arrow
    // beside a top glyph only widens the item to fit glyph and arrow. Otherwise Metric(20) is
    // added along the view's direction.
    if (Item->HasStyle(tbis::Submenu)) {
      if (Item->HasStyle(tbis::Combo)) {
        width += Metric(10);
      } else if (HasOption(Item, tboDropdownArrow)) {
        if (layout == TThmItemLayout::thmlGlyphTop && imageVisible && !rotated) {
          if (vertical)
            height = std::max(height, Metric(20) + image.height() + 9);
          else
            width = std::max(width, Metric(20) + image.width() + 9);
        } else {
          (vertical ? height : width) += Metric(20);
        }
      }
    }
  } else {
    // For a menu entry, the row height is the larger of text plus leading and the picture (16
    // without one), each padded by 2 * Metric(30).
    const QFontMetrics metrics(viewFont);
    const int m30 = Metric(30), m31 = Metric(31);
    width = 2 * m31 + text.width();
    height = std::max(2 * m30 + text.height() + std::max(0, metrics.leading()),
                      2 * m30 + (imageVisible ? image.height() : 16));
    width += Metric(32) + PopupMargin(viewFont) + Metric(33) + Metric(34);
    const QString shortCut = Item->ShortCutText();
    if (!shortCut.isEmpty())
      width += MeasureText(viewFont, DoubleAmpersands(shortCut), 0, false, true).width() + height - 6;
    // This arrow column is added to every menu entry, with or without a submenu.
    width += height; // the submenu arrow column
  }
  // Minimum sizes apply last and can only raise the result.
  if (auto *themed = dynamic_cast<const TThmCustomItem *>(Item)) {
    width = std::max(width, themed->MinWidth());
    height = std::max(height, themed->MinHeight());
  }
}

// ---------------------------------------------------------------------------
// Item viewer: input

bool TThmItemViewer::PointOnButtonPart(int x, int y) const {
  (void)y;
  if (IsSplitButton(Item)) {
    // In a toolbar the arrow is Metric(10) wide, and in a menu it is the system menu-check width.
    // Example: bounds 60 wide with a 14-pixel arrow make x below 46 the button part.
    const int arrow = IsToolbarStyle() ? Metric(10) : ThemeManager().System().MenuCheckWidth();
    return x < BoundsRect.width() - arrow;
  }
  // Items that are not split are all button part unless they open a submenu.
  return !Item->HasStyle(tbis::Submenu);
}

void TThmItemViewer::MouseUp(int x, int y, bool mouseWasDownOnMenu) {
  // Capture and hover are sampled before the stock handler runs, so the test below sees the state
  // in which the release happened.
  const bool hadCapture = View->Capture();
  const bool overThis = View->MouseOverSelected() && View->Selected() == this;
  TTbrItemViewer::MouseUp(x, y, mouseWasDownOnMenu);
  // The stock viewer runs a toolbar button only after its own press; a
  // themed one also when the press began elsewhere.
  if (!IsToolbarStyle() || hadCapture)
    return;
  // Runs only an enabled, non-transparent item under the mouse, and a submenu item only on its
  // button part, so a release on a split button's arrow runs nothing.
  if (overThis && Item->Enabled() && !Item->HasStyle(tbis::ClicksTransparent) &&
      (!Item->HasStyle(tbis::Submenu) || PointOnButtonPart(x, y)))
    View->Execute(this, true);
}

// ---------------------------------------------------------------------------
// Item viewer: painting

ItemPaintInfo TThmItemViewer::PaintInfo(bool isHoverItem, bool isPushed) const {
  const bool toolbarStyle = IsToolbarStyle();
  const bool split = IsSplitButton(Item);
  ItemPaintInfo info;
  info.ViewType = GetViewType(View);
  info.ItemOptions = (toolbarStyle ? ipo::ToolbarStyle : 0) | (Item->HasStyle(tbis::Submenu) ? ipo::Submenu : 0) |
                     (split ? ipo::Combo : 0) | (ThemeManager().System().ApplicationActive() ? ipo::AppActive : 0);
  // While customizing, every item is painted as enabled.
  info.Enabled = Item->Enabled() || View->Customizing;
  info.Pushed = isPushed;
  // HoverKind is 2 for an enabled item. A disabled one gets 0 when the mouse is over the
  // selection, else 1.
  if (isHoverItem)
    info.HoverKind = info.Enabled ? 2 : (View->MouseOverSelected() ? 0 : 1);
  info.Selected = Item->Checked();
  QSize image = ImageSize();
  info.ImageShown = ImageVisible() && image.width() > 0 && image.height() > 0;
  if (info.ImageShown) {
    info.ImageWidth = image.width();
    info.ImageHeight = image.height();
  }
  // Split buttons are never flagged vertical.
  info.IsVertical = View->Orientation == tbvoVertical && !split;
  // ComboPart is 2 for a split button's body, 1 for another item with an arrow and 0 otherwise;
  // Paint uses 3 for a split button's arrow half.
  info.ComboPart = split ? 2 : HasDropdownArrow(Item) ? 1 : 0;
  return info;
}

namespace {
// The picture of `list` at `index`: a null image for no list or a list that holds no pictures.
QImage ListImage(const TTbrImageList *list, int index) {
  // Only pixel image lists yield pictures, and callers skip the null image that other lists give.
  auto *pixels = dynamic_cast<const TTbrPixelImageList *>(list);
  return pixels ? pixels->Image(index) : QImage();
}
} // namespace

// Empty by default: paintDefault stays true and the rect is unchanged, so the theme paints the
// caption; overrides may move it or paint it themselves.
void TThmItemViewer::AdjustCaptionRect(TCanvas &, const QRect &, QRect &, bool, bool &) {}

// The theme paints the list picture first, then OnDrawImage draws over it with the theme's image
// offset; the event fires even without a list or picture.
void TThmItemViewer::DrawImage(TCanvas &canvas, const QRect &imageRect, const ItemPaintInfo &info) {
  TThmTheme &theme = ActiveTheme();
  const TTbrImageList *images = ImageList();
  if (images && Item->ImageIndex() >= 0) {
    const QImage glyph = ListImage(images, Item->ImageIndex());
    if (!glyph.isNull())
      theme.PaintItemImage(canvas, imageRect, info, glyph);
  }
  if (auto *themed = dynamic_cast<TThmCustomItem *>(Item); themed && themed->OnDrawImage) {
    const QPoint offset = theme.ImageOffset(canvas, info, images);
    themed->OnDrawImage(themed, this, canvas, imageRect, offset, StateFlagsOf(info));
  }
}

bool TThmItemViewer::Paint(TCanvas &canvas, const QRect &clientAreaRect, bool isHoverItem, bool isPushed,
                           bool useDisabledShadow) {
  (void)useDisabledShadow;
  TThmTheme &theme = ActiveTheme();
  const bool toolbarStyle = IsToolbarStyle();
  const bool split = IsSplitButton(Item);
  const bool vertical = View->Orientation == tbvoVertical;
  // A split button whose popup is open shows only its arrow pushed.
  bool arrowPushed = false;
  if (split && isPushed && !View->Capture()) {
    isPushed = false;
    arrowPushed = true;
  }
  const QFont viewFont = canvas.Font();
  ItemPaintInfo info = PaintInfo(isHoverItem, isPushed);
  // Only toolbar-style items can be popup parents: a submenu item, or any item while the view is
  // in menu mode with an open viewer. For a split button, only its pushed arrow counts.
  info.IsPopupParent = toolbarStyle &&
                       ((View->InMenuMode() && View->OpenViewer() != nullptr) || Item->HasStyle(tbis::Submenu)) &&
                       (split ? arrowPushed : isPushed);
  if (!toolbarStyle)
    info.PopupMargin = PopupMargin(viewFont);

  QFont font = viewFont;
  // The theme's text colour is the base, and the item's overrides are applied against the item's
  // back colour.
  TColor textColor = theme.ItemTextColor(info);
  AdjustFont(font, textColor, StateFlagsOf(info), theme.ItemBackColor(info));
  canvas.Save();
  canvas.SetFont(font);

  const TThmItemLayout layout = EffectiveLayout();
  const bool rotated = TextRotated();
  const bool captionShown = CaptionShown();
  const bool imageShown = info.ImageShown;
  const QSize image(info.ImageWidth, info.ImageHeight);
  const bool hasArrow = HasDropdownArrow(Item);
  // The arrow sits inside the body only for a non-split toolbar item with its glyph on top and
  // both glyph and a flat caption shown.
  const bool arrowInside = hasArrow && !split && toolbarStyle && layout == TThmItemLayout::thmlGlyphTop &&
                           imageShown && captionShown && !rotated;
  QRect body = clientAreaRect;
  const int m20 = Metric(20), m21 = Metric(21);

  if (toolbarStyle) {
    QRect arrow;
    if (split) {
      const int m10 = Metric(10);
      // A split button cuts its arrow part off the body before the body is painted. Otherwise the
      // arrow strip is Metric(20) wide, Metric(21) in from the edge, and the body shrinks only
      // after the button is painted.
      arrow = QRect(body.right() + 1 - m10, body.top(), m10, body.height());
      body.setRight(body.right() - m10);
    } else if (arrowInside) {
      // Beside the glyph, the two centred together.
      const int glyphLeft = body.left() + (body.width() - image.width()) / 2 + (1 - m20) / 2;
      // Example: body 40 wide, image 16, Metric(20) 7: glyphLeft is left + 12 - 3 = left + 9, and
      // the arrow starts at left + 26. The glyph cell below moves by the same -3.
      arrow = QRect(glyphLeft + image.width() + 1, body.top() + 2, m20, image.height() + 2);
    } else if (hasArrow && vertical) {
      arrow = QRect(body.left(), body.bottom() + 1 - m21 - m20, body.width(), m20);
    } else if (hasArrow) {
      arrow = QRect(body.right() + 1 - m21 - m20, body.top(), m20, body.height());
    }
    theme.PaintItemButton(canvas, body, info);
    if (split) {
      ItemPaintInfo arrowInfo = info;
      arrowInfo.ComboPart = 3;
      arrowInfo.Pushed = arrowPushed;
      arrowInfo.Selected = false;
      theme.PaintItemButton(canvas, arrow, arrowInfo);
    } else if (hasArrow) {
      theme.PaintDropDownGlyph(canvas, arrow, info);
      if (!arrowInside) {
        if (vertical)
          body.setBottom(body.bottom() - m20);
        else
          body.setRight(body.right() - m20);
      }
    }
    // Toolbar items are inset by 2 on every side, while menu entries are inset by Metric(31) on
    // the left and right only.
    body.adjust(2, 2, -2, -2);
  } else {
    theme.PaintMenuEntry(canvas, clientAreaRect, info);
    const int m31 = Metric(31);
    body.adjust(m31, 0, -m31, 0);
  }

  // The glyph.
  QRect imageRect;
  if (toolbarStyle) {
    if (layout == TThmItemLayout::thmlGlyphLeft)
      imageRect = QRect(body.left(), body.top(), image.width() + 2, body.height());
    else
      imageRect = QRect(body.left(), body.top(), body.width(), image.height() + 2);
    if (arrowInside)
      imageRect.translate((1 - m20) / 2, 0);
  } else {
    // The menu glyph cell is a square as high as the row at its left edge, ignoring the inset
    // body.
    imageRect = QRect(clientAreaRect.left(), clientAreaRect.top(), clientAreaRect.height(), clientAreaRect.height());
  }
  // The glyph is centred in its cell. A menu entry without a picture shows the check glyph when
  // checked; a toolbar item shows nothing.
  if (imageShown) {
    const QRect glyph(imageRect.left() + (imageRect.width() - image.width()) / 2,
                      imageRect.top() + (imageRect.height() - image.height()) / 2, image.width(), image.height());
    DrawImage(canvas, glyph, info);
  } else if (!toolbarStyle && Item->Checked()) {
    theme.PaintCheckGlyph(canvas, imageRect, info);
  }

  // The caption.
  const unsigned prefixFlags = TextFormatFlags();
  if (captionShown) {
    QRect captionRect = body;
    unsigned flags = TextVCenter;
    if (toolbarStyle) {
      if (!imageShown)
        flags |= TextCenter;
      else if (layout == TThmItemLayout::thmlGlyphLeft)
        captionRect.setLeft(body.left() + image.width() + 3);
      else {
        captionRect.setTop(body.top() + image.height() + (rotated ? 4 : 1));
        flags |= TextCenter;
      }
    } else {
      const QFontMetrics metrics(font);
      captionRect.setLeft(clientAreaRect.left() + info.PopupMargin + Metric(32) + Metric(33));
      captionRect.setRight(clientAreaRect.right() - clientAreaRect.height());
      // When the row is exactly Metric(30) taller than the text, the rect loses a bottom pixel. It
      // then moves down by the leading, and its right edge stops before the row-high arrow column.
      if (captionRect.height() - metrics.height() == Metric(30))
        captionRect.setBottom(captionRect.bottom() - 1);
      captionRect.translate(0, std::max(0, metrics.leading()));
    }
    bool paintDefault = true;
    AdjustCaptionRect(canvas, clientAreaRect, captionRect, rotated, paintDefault);
    if (paintDefault)
      theme.PaintItemCaption(canvas, captionRect, info, GetCaptionText(), flags | prefixFlags, rotated, textColor);
  }

  // The shortcut text of a menu entry.
  if (!toolbarStyle) {
    const QString shortCut = Item->ShortCutText();
    if (!shortCut.isEmpty()) {
      // The shortcut spans the caption's columns but is right-aligned with prefixes off, so its
      // ampersands show as written.
      const QRect shortCutRect(QPoint(clientAreaRect.left() + info.PopupMargin + Metric(32) + Metric(33),
                                      clientAreaRect.top()),
                               QPoint(clientAreaRect.right() - clientAreaRect.height(), clientAreaRect.bottom()));
      theme.PaintItemCaption(canvas, shortCutRect, info, shortCut, TextVCenter | TextRight | TextNoPrefix, false,
                             textColor);
    }
  }
  // Restore pairs with Save before the font change, so the item font does not carry over to the
  // next paint on this canvas.
  canvas.Restore();
  return true;
}

// ---------------------------------------------------------------------------
// Separator and chevron viewers

bool TThmSeparatorItemViewer::IsToolbarStyle() const {
  return TTbrSeparatorItemViewer::IsToolbarStyle() || IsPopupKind(GetViewType(View), vt::ToolBoxPopup);
}

bool TThmSeparatorItemViewer::IsToolbarSize() const {
  return TTbrSeparatorItemViewer::IsToolbarSize() || IsPopupKind(GetViewType(View), vt::ToolBoxPopup);
}

// Size -1 and plain separators take the theme's size: Metric 50 in toolbars and 35 in menus. A
// theme size below 0 falls back to the stock measure. A set size in a menu gives only a height;
// otherwise the result is square.
void TThmSeparatorItemViewer::MeasureSize(const TTbrTextMeasure &measure, bool bold, int &width, int &height) {
  auto *separator = dynamic_cast<const TThmSeparatorItem *>(Item);
  int size = separator ? separator->Size() : -1;
  const bool fromTheme = size == -1;
  const bool toolbarStyle = IsToolbarStyle();
  if (fromTheme)
    size = Metric(toolbarStyle ? 50 : 35);
  if (size < 0)
    return TTbrSeparatorItemViewer::MeasureSize(measure, bold, width, height);
  if (fromTheme || toolbarStyle) {
    width = height = size;
  } else {
    width = 0;
    height = size;
  }
}

bool TThmSeparatorItemViewer::Paint(TCanvas &canvas, const QRect &clientAreaRect, bool, bool, bool) {
  auto *separator = dynamic_cast<const TThmSeparatorItem *>(Item);
  // Only a set size of 0 skips painting; a theme size is painted even when it measured 0.
  if (separator && separator->Size() == 0)
    return true;
  ItemPaintInfo info;
  info.ViewType = GetViewType(View);
  info.ItemOptions = IsToolbarStyle() ? ipo::ToolbarStyle : 0;
  auto *plain = dynamic_cast<const TTbrSeparatorItem *>(Item);
  // A blank separator is passed to the theme as disabled.
  info.Enabled = !(plain && plain->Blank());
  const bool vertical = View->Orientation == tbvoVertical;
  // In toolbars a line across the line of buttons, turned for a separator
  // that ends a wrapped line; in any popup, the chevron's too, a line across
  // the popup.
  const bool horizontal = (LineSep != vertical) || View->IsPopup ||
                          (IsPopupType(info.ViewType) && !IsPopupKind(info.ViewType, vt::ChevronPopup));
  ActiveTheme().PaintSeparatorLine(canvas, clientAreaRect, info, horizontal, LineSep);
  return true;
}

// A chevron always paints in toolbar style, with the same enabled and hover rules as PaintInfo.
bool TThmChevronItemViewer::Paint(TCanvas &canvas, const QRect &clientAreaRect, bool isHoverItem, bool isPushed,
                                  bool) {
  ItemPaintInfo info;
  info.ViewType = GetViewType(View);
  info.ItemOptions = ipo::ToolbarStyle;
  info.Enabled = Item->Enabled() || View->Customizing;
  info.Pushed = isPushed;
  if (isHoverItem)
    info.HoverKind = info.Enabled ? 2 : (View->MouseOverSelected() ? 0 : 1);
  info.IsVertical = View->Orientation == tbvoVertical;
  ActiveTheme().PaintChevronGlyph(canvas, clientAreaRect, info);
  return true;
}

void PaintStockViewerThemed(TCanvas &canvas, const TTbrItemViewer &viewer, bool isHover, bool isPushed) {
  // Control items return at once, before any viewer is made.
  if (dynamic_cast<const TTbrControlItem *>(viewer.Item))
    return;
  // A stand-in of the themed class for the one paint; it shares the view,
  // item and place of the viewer and is gone before anything else runs.
  std::unique_ptr<TTbrItemViewer> standIn;
  if (viewer.Item->HasStyle(tbis::Separator))
    standIn = std::make_unique<TThmSeparatorItemViewer>(viewer.View, viewer.Item, viewer.GroupLevel);
  else
    standIn = std::make_unique<TThmItemViewer>(viewer.View, viewer.Item, viewer.GroupLevel);
  // Bounds, Show and LineSep are copied from the given viewer, and the temporary viewer is
  // destroyed when the function returns.
  standIn->BoundsRect = viewer.BoundsRect;
  standIn->Show = viewer.Show;
  standIn->LineSep = viewer.LineSep;
  standIn->Paint(canvas, viewer.BoundsRect, isHover, isPushed, false);
}

void DrawItemImageWithState(TCanvas &canvas, const QRect &rect, const TTbrImageList *images, int imageIndex,
                            int stateFlags) {
  // Builds a toolbar-family info from the flags alone: hover is 2 or 0, and no view or item is
  // consulted.
  ItemPaintInfo info;
  info.ViewType = vt::ToolbarFamily;
  info.ItemOptions = ipo::ToolbarStyle;
  info.Enabled = !(stateFlags & isf::Disabled);
  info.Pushed = stateFlags & isf::Pushed;
  info.HoverKind = (stateFlags & isf::Hover) ? 2 : 0;
  info.Selected = stateFlags & isf::Checked;
  const QImage glyph = ListImage(images, imageIndex);
  // Only a picture from a pixel image list is painted; any other list draws nothing.
  if (!glyph.isNull())
    ActiveTheme().PaintItemImage(canvas, rect, info, glyph);
}

} // namespace qel::toolbars
