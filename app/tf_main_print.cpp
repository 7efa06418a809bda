// Printing and RTF export: the print commands join the cards into a hidden
// editor and hand it to the rich printer; the export saves that editor as RTF.

#include "app/colors.h"
#include "app/dlg_exportrtf.h"
#include "app/guards.h"
#include "app/printcards.h"
#include "app/tf_main.h"
#include "cards/crd.h"
#include "cards/strroutines.h"
#include "platform/fileutil.h"
#include "platform/richedit/richeditcontrol.h"
#include "platform/uiservices.h"
#include "print/richprint.h"
#include "settings/fontvalue.h"
#include "settings/options.h"
#include "settings/printerstate.h"

#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QListView>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

namespace qel {

namespace {
// The print dialogs offer a PDF file named after the document: the card
// file's name, not the program's.
void nameDocumentAfterCardFile(TRichPrinter &rp) { rp.printer().setTitle(QFileInfo(CurrentFileName).fileName()); }
} // namespace

// Creates the printer and gives it starting values. PrinterFromPageState replaces these margins
// before every print, page setup and printer setup in this document, and PrintCards replaces the
// header and footer formats and font before each print.
void Tf_Main::createRichPrinter() {
  // The program's instance of the printer component.
  RichPrinter = std::make_unique<TRichPrinter>();
  TRichPrinter &rp = *RichPrinter;
  rp.SetMarginTop(20);
  rp.SetMarginBottom(20);
  rp.SetMarginLeft(25);
  rp.SetMarginRight(20);
  rp.HeaderFormat = QStringLiteral("> 100.000");
  rp.FooterFormat = QStringLiteral("> 100.000");
  // Only a starting value: ApplyPrinterOptions clears PageBorders and rebuilds it from the header
  // and footer line options.
  rp.PageBorders = pbTop;
  QFont font(QStringLiteral("Courier New"));
  font.setPointSize(12);
  rp.SetFont_HeaderFooter(font, Qt::red);
  // PrintCards sets the window title here for card prints (kinds 0 to 2); a list print (kind 3)
  // keeps whatever title was set last.
  rp.SetTitle(QStringLiteral("Qel Moravine"));
  rp.CompressPreview = false;
}

// Each action name is tied to its handler. The four print menu entries pass fixed kinds 0 to 3,
// the same order as the options dialog's default-print combo: selected, filtered, all, list only.
void Tf_Main::wirePrintCommands() {
  MainActions &a = *actions_;
  a.wire(QStringLiteral("a_Print"), this, [this] { a_PrintExecute(); });
  a.wire(QStringLiteral("a_FilePrintPreview"), this, [this] { a_FilePrintPreviewExecute(); });
  a.wire(QStringLiteral("a_CustomizeToolbars"), this, [this] { a_CustomizeToolbarsExecute(); });
  a.wire(QStringLiteral("PrintSelected1"), this, [this] { PrintCards(0, false); });
  a.wire(QStringLiteral("PrintFiltered1"), this, [this] { PrintCards(1, false); });
  a.wire(QStringLiteral("PrintAll1"), this, [this] { PrintCards(2, false); });
  a.wire(QStringLiteral("PrintList1"), this, [this] { PrintCards(3, false); });
  a.wire(QStringLiteral("PrintOptions1"), this, [this] { mPrintClick(); });
  a.wire(QStringLiteral("PageSetup1"), this, [this] { PageSetup1Click(); });
  a.wire(QStringLiteral("PrinterSetup1"), this, [this] { PrinterSetup1Click(); });
  a.wire(QStringLiteral("ExportRTF1"), this, [this] { RTF1Click(); });
}

// ---- the remembered page state and the printer ----

void Tf_Main::ApplyPrinterOptions() {
  // Does nothing unless both the options and the printer exist, so an early call leaves the
  // printer unchanged.
  if (!AppOptions || !RichPrinter) return;
  const tOptions &o = *AppOptions;
  TRichPrinter &rp = *RichPrinter;
  // MarginUnits 0 means millimetres and 1 means inches, set on the printer and the page state
  // alike; any other value leaves both units as they were.
  if (o.MarginUnits == 0) {
    rp.SetMeasureUnit(muMillimeters);
    PrinterPageState().SetMeasureUnit(TPrinterPageState::Millimeters);
  } else if (o.MarginUnits == 1) {
    rp.SetMeasureUnit(muInches);
    PrinterPageState().SetMeasureUnit(TPrinterPageState::Inches);
  }
  // Cleared first so that a line turned off in the options disappears. For example, HeaderLine on
  // and FooterLine off leaves only pbTop.
  rp.PageBorders = 0;
  rp.SetOptions_Dialog(poMargins);
  if (o.HeaderLine) rp.PageBorders |= pbTop;
  if (o.FooterLine) rp.PageBorders |= pbBottom;
}

// Needs RichPrinter to exist, because it is dereferenced without a check.
void Tf_Main::PrinterFromPageState() {
  // The window state keeps orientation and margins (in millimetres) between
  // runs; the printer takes them before every use.
  TPrinterPageState &state = PrinterPageState();
  TRichPrinter &rp = *RichPrinter;
  rp.SetOrientation(state.Portrait ? QPageLayout::Portrait : QPageLayout::Landscape);
  // The state always holds millimetres, so a printer measuring in inches gets millimetres divided
  // by 25.4; for example, 25.4 mm becomes 1 inch.
  const double f = rp.MeasureUnit() == muInches ? 1 / 25.4 : 1;
  rp.SetMarginLeft(state.MarginMm(msLeft) * f);
  rp.SetMarginRight(state.MarginMm(msRight) * f);
  rp.SetMarginTop(state.MarginMm(msTop) * f);
  rp.SetMarginBottom(state.MarginMm(msBottom) * f);
}

// The reverse of PrinterFromPageState. The printer's paper width and length are divided by 10 to
// give the millimetres the state stores, and inch margins are multiplied by 25.4 (1 inch becomes
// 25.4 mm).
void Tf_Main::PageStateFromPrinter() {
  TPrinterPageState &state = PrinterPageState();
  const TRichPrinter &rp = *RichPrinter;
  state.Portrait = rp.Orientation() == QPageLayout::Portrait;
  state.SetPortraitPaperSizeMm(QSizeF(PrinterPaperWidth(rp) / 10.0, PrinterPaperLength(rp) / 10.0));
  const double f = rp.MeasureUnit() == muInches ? 25.4 : 1;
  state.SetMarginMm(msLeft, rp.MarginLeft() * f);
  state.SetMarginMm(msRight, rp.MarginRight() * f);
  state.SetMarginMm(msTop, rp.MarginTop() * f);
  state.SetMarginMm(msBottom, rp.MarginBottom() * f);
}

// ---- printing ----

void Tf_Main::a_PrintExecute() { PrintCards(AppOptions ? AppOptions->PrintObject : 0, false); }

// Print and preview both use the default kind from the options, or 0 (selected cards) when there
// are no options.
void Tf_Main::a_FilePrintPreviewExecute() { PrintCards(AppOptions ? AppOptions->PrintObject : 0, true); }

// kind 0 is the selected cards, 1 the filtered cards, 2 all cards, and 3 the list titles only. Any
// other kind, or missing options, prints nothing.
void Tf_Main::PrintCards(int kind, bool preview) {
  if (kind < 0 || kind > 3 || !AppOptions) return;
  BusyGuard busy(*this);
  StoreCurrentCard();
  TRichPrinter &rp = *RichPrinter;
  // The remembered orientation and margins go to the printer before the dialog opens, so the
  // dialog shows them.
  PrinterFromPageState();
  if (!preview) {
    nameDocumentAfterCardFile(rp);
    QPrintDialog dlg(&rp.printer().qprinter(), this);
    dlg.setObjectName(QStringLiteral("PrintDialog"));
    // A cancelled dialog returns before any header, footer or editor is built.
    if (ui().execDialog(dlg) != QDialog::Accepted) return;
    // The dialog may have changed the paper or the orientation.
    PageStateFromPrinter();
  }
  const tOptions &o = *AppOptions;
  rp.SetFont_HeaderFooter(FontToQFont(o.HeaderFooterFont), PrintedColor(o.HeaderFooterFont.Color));
  rp.Header = ExpandHeaderMacros(o.HeaderText, CurrentFileName);
  rp.Footer = ExpandHeaderMacros(o.FooterText, CurrentFileName);
  rp.HeaderFormat = AlignmentFormat(o.AlHeader, rp);
  rp.FooterFormat = AlignmentFormat(o.AlFooter, rp);

  re::RichEditControl editor;
  // For a list print the hidden editor gets only the filtered titles in the list's font, joined
  // with '\r'; for example, titles "a" and "b" become "a\rb".
  if (kind == 3) {
    WaitCursor wait;
    editor.setFont(lw_List->font());
    QStringList titles;
    for (int i = 0; i < FilteredCards.Count(); ++i) titles << FilteredCards.Strings(i);
    editor.setText(titles.join(QLatin1Char('\r')));
  } else {
    // Kinds 1 and 2 reach JoinCards with the same arguments. The only difference is that kind 2
    // clears the filter first, and the filter stays cleared after printing.
    if (kind == 2) ClearFilter();
    rp.SetTitle(windowTitle());
    WaitCursor wait;
    // When JoinCards returns false, the function returns with nothing printed or previewed.
    if (!JoinCards(editor, kind == 0, SelectedCardIndexes(), o.PageBreaks, {&o.TitlesFont, &o.CardFont})) return;
  }
  // Only printer errors (EPrinter) are caught and shown; any other exception passes on to the
  // caller.
  try {
    if (preview) rp.Preview(editor);
    else rp.Print(editor, 1);
  } catch (const EPrinter &e) {
    ui().messageBox(e.message(), applicationTitle(), MB_OK | MB_ICONERROR);
  }
}

// State to printer, the dialog, then printer back to state. The last step runs even after an
// EPrinter error.
void Tf_Main::PageSetup1Click() {
  BusyGuard busy(*this);
  PrinterFromPageState();
  try {
    RichPrinter->PageSetup();
  } catch (const EPrinter &e) {
    ui().messageBox(e.message(), applicationTitle(), MB_OK | MB_ICONERROR);
  }
  // Cancelled or not, the margins come back at the dialog's precision.
  PageStateFromPrinter();
}

// Uses the same QPrintDialog as printing, renamed. The page state takes the printer's values back
// only when the dialog is accepted.
void Tf_Main::PrinterSetup1Click() {
  BusyGuard busy(*this);
  PrinterFromPageState();
  nameDocumentAfterCardFile(*RichPrinter);
  QPrintDialog dlg(&RichPrinter->printer().qprinter(), this);
  dlg.setObjectName(QStringLiteral("dlg_PrinterSetup"));
  dlg.setWindowTitle(QStringLiteral("Printer Setup"));
  // The dialog only keeps the printer and its settings: its button says so,
  // not "Print".
  if (auto *buttons = dlg.findChild<QDialogButtonBox *>())
    if (QPushButton *ok = buttons->button(QDialogButtonBox::Ok)) ok->setText(QStringLiteral("OK"));
  if (ui().execDialog(dlg) == QDialog::Accepted) PageStateFromPrinter();
}

// The options dialog on its Print page (3) and its Toolbars page (2).
void Tf_Main::mPrintClick() { a_OptionsExecute(3); }

void Tf_Main::a_CustomizeToolbarsExecute() { a_OptionsExecute(2); }

// ---- RTF export ----

void Tf_Main::RTF1Click() {
  // The export dialog is created once and kept for later exports.
  BusyGuard busy(*this);
  if (!dlg_Export_RTF) dlg_Export_RTF = new Tdlg_Export_RTF(this);
  if (ui().execDialog(*dlg_Export_RTF) != QDialog::Accepted) return;
  FileDialogOptions options;
  options.caption = QStringLiteral("Save Card As");
  options.filter = QStringLiteral("Rich Text Format (*.rtf);;Text Documents (*.txt)");
  options.defaultSuffix = QStringLiteral("rtf");
  QString name;
  // A cancelled dialog or an empty name returns before any card is stored or the filter is
  // touched.
  if (!ui().saveFileName(options, name) || name.isEmpty()) return;

  StoreCurrentCard();
  const Tdlg_Export_RTF::Objects which = dlg_Export_RTF->objects();
  // Exporting all cards clears the filter for good, as printing all does.
  if (which == Tdlg_Export_RTF::All) ClearFilter();
  re::RichEditControl editor;
  {
    WaitCursor wait;
    const tOptions *o = AppOptions;
    // Page breaks come from the export dialog's check box, not from the print options. With no
    // options, both font pointers are null.
    if (!JoinCards(editor, which == Tdlg_Export_RTF::Selected, SelectedCardIndexes(),
                   dlg_Export_RTF->chb_PageBreaks->isChecked(), {o ? &o->TitlesFont : nullptr, o ? &o->CardFont : nullptr}))
      return;  // cancelled: nothing is written
  }
  // The old file stays whole until the new one is complete.
  const QByteArray rtf = editor.streamOut(re::SF_RTF);
  QString error;
  // The editor is always written as RTF, even when the chosen name ends in .txt. A failed write
  // shows the error that WriteFileReplacing gives back.
  if (!WriteFileReplacing(name, rtf, &error)) ui().messageBox(error, applicationTitle(), MB_OK | MB_ICONERROR);
}

} // namespace qel
