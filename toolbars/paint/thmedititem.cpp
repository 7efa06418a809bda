/*
 * Implements a themed edit item for toolbars and menus, together with the viewer that measures and
 * paints it. The item keeps alignment, password character, image flag and font settings, and a
 * change to any of them calls Change(true). It chooses an edit-box viewer or a plain button viewer
 * from the view's orientation and tboUseEditWhenVertical. When editing starts, FireBeginEdit
 * copies the item's settings into the themed control and registers that control with the viewer
 * before the base handler runs. Text edits then pass from the viewer's EditChanged to DoChange and
 * the OnChange handler, and EditEnded puts back the original text of an uncommitted session.
 */
#include "toolbars/paint/thmedititem.h"

#include "toolbars/core/tbtext.h"
#include "toolbars/paint/framecontrols.h"
#include "toolbars/paint/pixelimagelist.h"
#include "toolbars/paint/verticaltext.h"

#include <QFontMetrics>

#include <algorithm>

namespace qel::toolbars {

namespace {

int Metric(int index) { return ActiveTheme().IntegerMetric(index); }
bool BoolMetric(int index) { return ActiveTheme().BooleanMetric(index); }

TTbrItemViewer *MakeThemedEditViewer(TTbrView *view, TTbrCustomItem *item, int groupLevel) {
  return new TThmEditItemViewer(view, item, groupLevel);
}

TTbrItemViewer *MakeThemedButtonViewer(TTbrView *view, TTbrCustomItem *item, int groupLevel) {
  return new TThmItemViewer(view, item, groupLevel);
}

} // namespace

// ---------------------------------------------------------------------------
// The item

TThmEditItem::TThmEditItem() {
  // Changes to the font settings go through Change(true), so new settings trigger a repaint just
  // as the setters below do.
  FFontSettings.OnChange = [this] { Change(true); };
}

void TThmEditItem::SetAlignment(TAlignment value) {
  if (value == FAlignment)
    return;
  FAlignment = value;
  Change(true);
}

void TThmEditItem::SetPasswordChar(QChar value) {
  if (value == FPasswordChar)
    return;
  FPasswordChar = value;
  Change(true);
}

// This setter has no equality check, so setting the same value still calls Change.
void TThmEditItem::SetShowImage(bool value) {
  FShowImage = value;
  Change(true);
}

bool TThmEditItem::ShowsEditBox(const TTbrView *view) const {
  return (EditOptions() & tboUseEditWhenVertical) || !view || view->Orientation != tbvoVertical;
}

TTbrViewerFactory TThmEditItem::ViewerClass(TTbrView *view) const {
  return ShowsEditBox(view) ? &MakeThemedEditViewer : &MakeThemedButtonViewer;
}

// The viewer must be non-null, since its View is read. A rebuild is needed when the viewer's kind
// (edit or button) no longer matches ShowsEditBox, for example after a view turns vertical without
// tboUseEditWhenVertical.
bool TThmEditItem::NeedsViewerRecreate(TTbrItemViewer *viewer) const {
  const bool showsBox = dynamic_cast<TThmEditItemViewer *>(viewer) != nullptr;
  return showsBox != ShowsEditBox(viewer->View);
}

bool TThmEditItem::PlacePopup(TTbrPopupPlacement &data, const TTbrPopupParentView &parent) {
  const bool openLeft = ThemedPlacePopup(data, parent);
  // A list popup gets no popup sound; the side returned by ThemedPlacePopup is passed on
  // unchanged.
  if (IsPopupKind(ThemedPopupViewType(this, false), vt::ListPopup))
    data.PlayPopupSound = false;
  return openLeft;
}

void TThmEditItem::FireBeginEdit(TTbrEditItemViewer *viewer, QObject *editControl) {
  // A control that is not a TThmEditControl receives none of the item's settings, but the base
  // FireBeginEdit still runs.
  auto *control = dynamic_cast<TThmEditControl *>(editControl);
  if (control) {
    control->SetEditAlignment(FAlignment);
    control->SetPasswordChar(FPasswordChar);
    control->SelectAllText();
    control->SetEditReadOnly(FReadOnly);
    QFont font = control->EditFont();
    TColor color = ThmNoColor;
    // The colour starts as ThmNoColor, and Apply replaces it only when the settings carry a
    // colour, adjusted for contrast against the window colour.
    FFontSettings.Apply(font, color, SysColor(sciWindow));
    control->SetEditFont(font, color);
  }
  // Known to the viewer before OnBeginEdit, so that a handler that types
  // into the editor is heard.
  if (auto *themed = dynamic_cast<TThmEditItemViewer *>(viewer))
    themed->SetEditControl(editControl, control);
  TTbrEditItem::FireBeginEdit(viewer, editControl);
}

void TThmEditItem::EditTextChanged(TTbrEditItemViewer *viewer, const QString &text) {
  if (auto *themed = dynamic_cast<TThmEditItemViewer *>(viewer))
    themed->EditChanged(text);
  else
    DoChange(nullptr, text);
}

void TThmEditItem::EditEnded(TTbrEditItemViewer *viewer, const TTbrEditSession &session) {
  (void)viewer;
  // Only an uncommitted session whose text differs from the original is rolled back, and the
  // handler then hears the restored text.
  if (session.Committed() || Text() == session.OriginalText())
    return;
  SetText(session.OriginalText());
  DoChange(nullptr, Text());
}

bool TThmEditItem::EditKeyPressed(TTbrEditItemViewer *viewer, int key, Qt::KeyboardModifiers modifiers) {
  auto *themed = dynamic_cast<TThmEditItemViewer *>(viewer);
  // A non-themed viewer never handles keys.
  return themed && themed->HandleEditMessage(key, modifiers);
}

void TThmEditItem::DoChange(TThmEditControl *control, const QString &text) {
  (void)control;
  if (!FOnChange)
    return;
  // A copy: the handler may replace itself.
  const TThmEditChange handler = FOnChange;
  handler(this, text);
}

// ---------------------------------------------------------------------------
// The viewer

void TThmEditItemViewer::SetEditControl(QObject *object, TThmEditControl *control) {
  // The object is kept only when it is a themed control, so the two fields are either both null or
  // both set.
  FEditObject = control ? object : nullptr;
  FEditControl = control;
}

bool TThmEditItemViewer::IsToolbarStyle() const {
  // Tool-box popups count as toolbar style here and in IsToolbarSize, so they get no caption
  // column and no menu margins.
  return TTbrEditItemViewer::IsToolbarStyle() || IsPopupKind(GetViewType(View), vt::ToolBoxPopup);
}

bool TThmEditItemViewer::IsToolbarSize() const {
  return TTbrEditItemViewer::IsToolbarSize() || IsPopupKind(GetViewType(View), vt::ToolBoxPopup);
}

int TThmEditItemViewer::AccessibleRole() const {
  if (Item->HasStyle(tbis::Submenu) && Item->HasStyle(tbis::Combo))
    return 46; // combo box
  return TTbrEditItemViewer::AccessibleRole();
}

int TThmEditItemViewer::LeftButtonWidth() const {
  const TTbrImageList *images = ImageList();
  // Two pixels are added beside the image, so 16-pixel-wide images give 18. The result is 0 when
  // there is no image list or ShowImage is off.
  return ShowImage() && images ? images->Width() + 2 : 0;
}

int TThmEditItemViewer::ThemedCaptionWidth() const {
  const QString &caption = EditItem()->EditCaption();
  // A toolbar-style viewer draws no caption, so it reserves no width for one.
  if (caption.isEmpty() || IsToolbarStyle())
    return 0;
  return View->Host()->Measure().TextExtent(RemoveAmpersands(caption), false).width() + Metric(34);
}

int TThmEditItemViewer::ImageColumn() const {
  const TTbrImageList *images = ImageList();
  const QSize image = images ? QSize(images->Width(), images->Height()) : QSize();
  return PopupImageColumn(MeasureFont(View->Host()->Measure()), image);
}

// The base height is the text height plus 1. Toolbar style adds twice Metric(60). Menu style
// widens the item for margins, the image column and the caption, and grows the height by a
// quarter, rounded up: a text height of 15 gives 16, then 16 + 19/4 = 20.
void TThmEditItemViewer::MeasureSize(const TTbrTextMeasure &measure, bool bold, int &width, int &height) {
  (void)bold;
  QFont font = MeasureFont(measure);
  TColor color = ThmNoColor;
  ThemedItem()->FontSettings().Apply(font, color);
  const int textHeight = QFontMetrics(font).height();
  width = EditItem()->EditWidth();
  height = textHeight + 1;
  if (IsToolbarStyle()) {
    height += 2 * Metric(60);
  } else {
    width += Metric(32) + (BoolMetric(3) ? ImageColumn() : Metric(33));
    const QString &caption = EditItem()->EditCaption();
    if (!caption.isEmpty())
      width += measure.TextExtent(RemoveAmpersands(caption), false).width() + Metric(64) + Metric(34);
    height += (height + 3) / 4;
  }
  // This lower bound keeps the box's frame and padding around one line of text.
  height = std::max(height, 2 * Metric(62) + textHeight + 1 + 2 * Metric(60));
  // Even when the theme asks for it, else odd, so that the box's text sits in the middle.
  if (BoolMetric(4))
    height += height & 1;
  else if (!(height & 1))
    ++height;
}

QRect TThmEditItemViewer::EditBoxRect() const {
  const int captionWidth = ThemedCaptionWidth();
  QRect box = BoundsRect;
  // The left edge moves past the menu margin and then either the image column or the caption gap.
  // After that it moves past the caption width, which is 0 for toolbar style.
  if (!IsToolbarStyle()) {
    if (BoolMetric(3))
      box.setLeft(box.left() + Metric(33) + ImageColumn());
    else if (captionWidth > 0)
      box.setLeft(box.left() + Metric(33) + Metric(64));
    else
      box.setLeft(box.left() + Metric(33));
  }
  box.setLeft(box.left() + captionWidth);
  // Using -dx on the left and dx on the right insets each side by Metric(60)+Metric(61)-3. If
  // those metrics sum to 5, the inset is 2 pixels per side.
  const int dx = 3 - Metric(60) - Metric(61), dy = 3 - Metric(60) - Metric(62);
  box.adjust(-dx, -dy, dx, dy);
  box.adjust(LeftButtonWidth(), 0, -RightButtonWidth(), 0);
  return box;
}

ItemPaintInfo TThmEditItemViewer::GetItemInfo(bool isHoverItem, bool isPushed) const {
  const bool toolbarStyle = IsToolbarStyle();
  ItemPaintInfo info;
  info.ViewType = GetViewType(View);
  info.ItemOptions = toolbarStyle ? ipo::ToolbarStyle : 0;
  info.Enabled = Item->Enabled() || View->Customizing;
  info.Pushed = isPushed;
  info.Selected = Item->Checked();
  if (isHoverItem)
    info.HoverKind = info.Enabled ? 2 : (View->MouseOverSelected() ? 0 : 1);
  if (!toolbarStyle)
    info.PopupMargin = ImageColumn();
  return info;
}

// The default is returned here, and Paint fills in the button widths itself.
EditBoxInfo TThmEditItemViewer::GetEditInfo() const { return EditBoxInfo{}; }

bool TThmEditItemViewer::HandleEditMessage(int key, Qt::KeyboardModifiers modifiers) {
  (void)key, (void)modifiers;
  return false;
}

void TThmEditItemViewer::EditChanged(const QString &text) { ThemedItem()->DoChange(EditControl(), text); }

// Returns true on every path, including when nothing is drawn.
bool TThmEditItemViewer::Paint(TCanvas &canvas, const QRect &clientAreaRect, bool isHoverItem, bool isPushed,
                               bool useDisabledShadow) {
  (void)useDisabledShadow;
  TThmTheme &theme = ActiveTheme();
  const TThmEditItem &item = *ThemedItem();
  const ItemPaintInfo info = GetItemInfo(isHoverItem, isPushed);
  EditBoxInfo boxInfo = GetEditInfo();
  boxInfo.LeftButtonWidth = LeftButtonWidth();
  boxInfo.RightButtonWidth = RightButtonWidth();

  QRect editPart = clientAreaRect;
  if (!IsToolbarStyle()) {
    const bool imageColumn = BoolMetric(3);
    const QString &caption = item.EditCaption();
    const int captionWidth = caption.isEmpty() ? 0 : CanvasTextWidth(canvas, caption, true);
    const int m31 = Metric(31), m33 = Metric(33), m34 = Metric(34);
    // With an image column, the caption starts after the text margin, the image column, Metric(31)
    // and 1 more pixel. Without one, it starts at Metric(33), but only if there is a caption.
    const int margin = imageColumn ? m33 + info.PopupMargin + m31 + 1 : caption.isEmpty() ? 0 : m33;
    if (imageColumn || !caption.isEmpty()) {
      // For example, left 0, margin 10, caption 40, Metric(34) 6 and no image column give
      // captionEnd 56, so the highlight spans x 0 to 55.
      const int captionEnd = clientAreaRect.left() + margin + captionWidth + m34 + (imageColumn ? m31 : 0);
      theme.PaintMenuEntryHighlight(
          canvas, QRect(QPoint(clientAreaRect.left(), clientAreaRect.top()), QPoint(captionEnd - 1, clientAreaRect.bottom())),
          info);
      if (!caption.isEmpty()) {
        const QRect captionRect(QPoint(clientAreaRect.left() + margin, clientAreaRect.top()),
                                QPoint(captionEnd - 1, clientAreaRect.bottom()));
        unsigned prefix = 0;
        // With no host, keyboard cues count as on, so accelerators are drawn.
        const bool cuesOn = View->Host() ? View->Host()->KeyboardCuesOn() : true;
        if (!cuesOn && (View->Style & tbvsHideAccelsUntilKeyboard) && !(View->State & tbvsAccelsShown))
          prefix = TextHidePrefix;
        theme.PaintItemCaption(canvas, captionRect, info, caption, TextVCenter | prefix, false);
      }
      // The Metric(64) gap follows only a caption that has no image column. Themes with an image
      // column also trim Metric(31) from the right.
      editPart.setLeft(captionEnd + (!caption.isEmpty() && !imageColumn ? Metric(64) : 0));
      if (imageColumn)
        editPart.setRight(editPart.right() - m31);
    } else {
      // A theme without an image column and an item without a label: the
      // box starts at the menu's text margin rather than vanishing.
      editPart.setLeft(editPart.left() + m33);
    }
  }
  if (editPart.isEmpty())
    return true;

  theme.PaintEditBox(canvas, editPart, info, boxInfo);
  const int dx = Metric(60) + Metric(61), dy = Metric(60) + Metric(62);
  // The text area is inset from the box by the frame and padding metrics on every side.
  QRect textArea = editPart.adjusted(dx, dy, -dx, -dy);

  const TTbrImageList *images = ImageList();
  if (ShowImage() && images) {
    // The image is centred vertically: top 4, bottom 19 and height 16 give (4+19+1-16+1)/2 = 4.
    const QRect imageRect(textArea.left(), (textArea.top() + textArea.bottom() + 1 - images->Height() + 1) / 2,
                          images->Width(), images->Height());
    if (Item->Enabled()) {
      // An enabled image is drawn only from a pixel image list with a non-null glyph, while a
      // disabled one goes through DrawItemImageWithState.
      if (auto *pixels = dynamic_cast<const TTbrPixelImageList *>(images)) {
        const QImage glyph = pixels->Image(item.GetImageIndex());
        if (!glyph.isNull())
          canvas.DrawImage(imageRect.topLeft(), glyph);
      }
    } else {
      DrawItemImageWithState(canvas, imageRect, images, item.GetImageIndex(), isf::Disabled);
    }
  }

  textArea.adjust(LeftButtonWidth(), 0, -(RightButtonWidth() + 1), 0);
  const QString &text = item.Text();
  if (text.isEmpty() || textArea.isEmpty())
    return true;
  // With a password character set, every character is replaced by it, and the length is kept.
  const QString shown = item.PasswordChar().isNull() ? text : QString(text.size(), item.PasswordChar());
  const bool enabled = Item->Enabled();
  QFont font = canvas.Font();
  TColor color = SysColor(enabled ? sciWindowText : sciGrayText);
  // The system colour is the default, and font settings may replace it with a hue that stays
  // readable against the window or button face.
  item.FontSettings().Apply(font, color, SysColor(enabled ? sciWindow : sciBtnFace));
  unsigned flags = TextVCenter | TextNoPrefix;
  if (item.Alignment() == TAlignment::taRightJustify)
    flags |= TextRight;
  else if (item.Alignment() == TAlignment::taCenter)
    flags |= TextCenter;
  // Save and Restore keep the changed font from carrying over to later drawing on the canvas.
  canvas.Save();
  canvas.SetFont(font);
  DrawFormattedText(canvas, shown, textArea, flags, ThmQColor(color));
  canvas.Restore();
  return true;
}

} // namespace qel::toolbars
