/*
 * Wraps a windowless text-services host (CTxtWinHost) inside a scrollable box. CreateHost builds
 * the host on first init, Send carries Win32 edit messages to it, PaintChildren draws through
 * TxDraw, and the OnTx* callbacks feed scroll bars, mouse capture and text-change events back to
 * the control. Until the host exists, text waits in pending_text_ and Send answers 0. The edit
 * style is kept in style_ and mapped to the host's property and scroll bits on every change.
 * HyperlinkText is a rich, read-only, centred, multi-line variant that builds its text from link
 * markup, records each named link's character range and turns a press on a link into a link-click
 * event.
 */
#include "ui/control/rich_edit.h"

#include <oleauto.h>

#include <algorithm>
#include <cstdlib>
#include <cwchar>

#include "ui/control/text_host.h"
#include "ui/core/global_resources.h"
#include "ui/core/string_table.h"
#include "ui/render/render_interface.h"
#include "ui/window/window.h"

namespace ui {

namespace {

// Only the exact lowercase "true" counts; "True" or "1" read as false.
bool IsTrue(const std::wstring& value) { return value == L"true"; }

// Strips leading blanks only; trailing ones stay, and an all-blank value gives an empty name.
std::wstring SkipBlanks(const std::wstring& value) {
  const size_t first = value.find_first_not_of(L" \t\r\n");
  return first == std::wstring::npos ? std::wstring() : value.substr(first);
}

// Drops alpha and reorders channels: ARGB 0xFF112233 becomes RGB(0x11, 0x22, 0x33).
COLORREF ColorRefOf(const std::wstring& name) {
  const DWORD argb = GlobalResources::GetTextColor(name);
  return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

// GetKeyState sets the high bit of its SHORT while the key is down, so down reads as negative.
bool KeyDown(int key) { return ::GetKeyState(key) < 0; }

// Hangul syllables (AC00–D7A3) and Hangul Jamo (1100–11FF).
bool ContainsHangul(const std::wstring& text) {
  return std::any_of(text.begin(), text.end(), [](wchar_t c) {
    return (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0x1100 && c <= 0x11FF);
  });
}

// Only the Hebrew and Arabic blocks are counted; other right-to-left scripts are not detected.
bool ContainsRightToLeft(const std::wstring& text) {
  return std::any_of(text.begin(), text.end(), [](wchar_t c) { return c >= 0x0590 && c <= 0x06FF; });
}

}  // namespace

// Keeps ASCII digits only: "a1-2" gives "12", and full-width digits are dropped.
std::wstring DigitsOnly(const std::wstring& text) {
  std::wstring digits;
  for (wchar_t c : text) {
    if (c >= L'0' && c <= L'9') digits += c;
  }
  return digits;
}

RichEdit::RichEdit() = default;

// Shuts the host down and releases any mouse capture it holds.
RichEdit::~RichEdit() { DestroyHost(); }

// The host is built only after the base box is initialised.
void RichEdit::OnFirstInit() {
  ScrollableBox::OnFirstInit();
  CreateHost();
}

// Any existing host is torn down first, so this also rebuilds one. On failure host_ stays empty
// and every Send becomes a no-op answering 0.
bool RichEdit::CreateHost() {
  DestroyHost();
  if (normal_color_.empty()) normal_color_ = text_color_name_.empty() ? GlobalResources::GetDefaultTextColorName()
                                                                      : text_color_name_;
  CTxtWinHost* host = nullptr;
  // The host is created with the property bits and character format the members describe now, so
  // members set before this (as HyperlinkText's constructor does) take effect here.
  if (!CTxtWinHost::Create(this, PropertyBits(), MakeCharFormat(normal_color_), &host)) return false;
  *host_.Receive() = host;
  ApplyStyleBits();
  UpdateTextRect();
  // Activation uses the rectangle UpdateTextRect just computed.
  host_->Services()->OnTxInPlaceActivate(&text_rect_);
  // Only change notifications are requested from the host.
  Send(EM_SETEVENTMASK, 0, ENM_CHANGE);
  BIDIOPTIONS bidi{};
  bidi.cbSize = sizeof(bidi);
  bidi.wMask = BOM_UNICODEBIDI;
  bidi.wEffects = BOE_UNICODEBIDI;
  Send(EM_SETBIDIOPTIONS, 0, reinterpret_cast<LPARAM>(&bidi));
  // Text set before the host existed is handed over now. The clear leaves the member definitely
  // empty, since a moved-from string's state is unspecified.
  if (!pending_text_.empty()) {
    const std::wstring text = std::move(pending_text_);
    pending_text_.clear();
    host_->Services()->TxSetText(text.c_str());
  }
  return true;
}

void RichEdit::DestroyHost() {
  // Capture is released before shutdown so the window no longer points at this control as its
  // capture owner.
  if (!host_) return;
  if (captured_) OnTxCapture(false);
  host_->Shutdown();
  host_.Reset();
}

LRESULT RichEdit::Send(UINT message, WPARAM wparam, LPARAM lparam) const {
  // With no host every message answers 0, so lengths and line counts read as 0.
  return host_ ? host_->Send(message, wparam, lparam) : 0;
}

CHARFORMAT2W RichEdit::MakeCharFormat(const std::wstring& color_name) const {
  CHARFORMAT2W cf{};
  cf.cbSize = sizeof(cf);
  cf.dwMask = CFM_SIZE | CFM_OFFSET | CFM_FACE | CFM_CHARSET | CFM_COLOR | CFM_BOLD | CFM_ITALIC |
              CFM_UNDERLINE | CFM_STRIKEOUT;
  LOGFONTW font{};
  HFONT handle = GlobalResources::GetFont(font_id_);
  // Falls back to a 12-pixel face with the default charset when the font id is unknown or
  // unreadable.
  if (!handle || ::GetObjectW(handle, sizeof(font), &font) != sizeof(font)) {
    font = LOGFONTW{};
    font.lfHeight = -12;
    font.lfCharSet = DEFAULT_CHARSET;
  }
  HDC screen = ::GetDC(nullptr);
  const int dpi = screen ? ::GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen) ::ReleaseDC(nullptr, screen);
  // The pixel height goes to twips as pixels * 1440 / dpi: lfHeight -16 at 96 dpi gives 240 twips
  // (12 pt), at 120 dpi 192. The 64-bit product keeps large heights from overflowing.
  const LONG pixels = font.lfHeight == 0 ? 12 : std::abs(font.lfHeight);
  cf.yHeight = static_cast<LONG>(static_cast<long long>(pixels) * 1440 / (dpi > 0 ? dpi : 96));
  if (font.lfWeight >= FW_BOLD) cf.dwEffects |= CFE_BOLD;
  if (font.lfItalic) cf.dwEffects |= CFE_ITALIC;
  if (font.lfUnderline) cf.dwEffects |= CFE_UNDERLINE;
  if (font.lfStrikeOut) cf.dwEffects |= CFE_STRIKEOUT;
  cf.bCharSet = font.lfCharSet;
  cf.bPitchAndFamily = font.lfPitchAndFamily;
  cf.crTextColor = ColorRefOf(color_name);
  // Copies at most LF_FACESIZE - 1 characters and always terminates the face name.
  std::wcsncpy(cf.szFaceName, font.lfFaceName, LF_FACESIZE - 1);
  cf.szFaceName[LF_FACESIZE - 1] = L'\0';
  return cf;
}

// Word wrap is on only for multi-line text without a horizontal bar; a single line never wraps.
DWORD RichEdit::PropertyBits() const {
  DWORD bits = 0;
  if (rich_) bits |= TXTBIT_RICHTEXT;
  if (style_ & kEditMultiLine) {
    bits |= TXTBIT_MULTILINE;
    if (!(style_ & kEditHScrollBar)) bits |= TXTBIT_WORDWRAP;
  }
  if (read_only_) bits |= TXTBIT_READONLY;
  if (password_) bits |= TXTBIT_USEPASSWORD;
  return bits;
}

void RichEdit::ApplyStyleBits() {
  if (!host_) return;
  const DWORD bits = PropertyBits();
  // Only bits that differ are set. Rich text is not in this list: the mode is switched by SetRich,
  // which empties the text first.
  for (DWORD bit : {TXTBIT_MULTILINE, TXTBIT_WORDWRAP, TXTBIT_READONLY, TXTBIT_USEPASSWORD}) {
    if ((host_->PropertyBits() & bit) != (bits & bit)) host_->SetPropertyBit(bit, (bits & bit) != 0);
  }
  // 0x2000 is the number style too; it means "keep disabled bars" only
  // next to a bar.
  DWORD scroll = style_ & (WS_VSCROLL | WS_HSCROLL | ES_AUTOVSCROLL | ES_AUTOHSCROLL);
  if (style_ & (WS_VSCROLL | WS_HSCROLL)) scroll |= ES_DISABLENOSCROLL;
  host_->SetScrollBits(scroll);
  // Centre takes precedence when both centre and right are set.
  host_->SetParaAlignment((style_ & kEditCenter) ? PFA_CENTER : (style_ & kEditRight) ? PFA_RIGHT : PFA_LEFT);
}

// Rebuilds the normal colour from the named colour or the default. A disabled control uses the
// disabled colour only when one is named.
void RichEdit::ApplyTextColor() {
  normal_color_ = text_color_name_.empty() ? GlobalResources::GetDefaultTextColorName() : text_color_name_;
  if (!IsEnabled() && !disabled_color_name_.empty()) normal_color_ = disabled_color_name_;
  if (!host_) return;
  const CHARFORMAT2W cf = MakeCharFormat(normal_color_);
  // The host's default format is replaced first, then the existing text is reformatted.
  host_->SetCharFormat(cf);
  // Plain text has one format; rich text keeps the formats of its spans.
  if (!rich_) Send(EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&cf));
  Invalidate();
}

void RichEdit::SetTextColor(const std::wstring& name) {
  text_color_name_ = name;
  ApplyTextColor();
}

// A new font changes the character format and may change the line height, so both the colour
// format and the text rectangle are rebuilt.
void RichEdit::SetFont(const std::wstring& font_id) {
  font_id_ = font_id;
  ApplyTextColor();
  UpdateTextRect();
}

void RichEdit::SetStyleBit(DWORD bit, bool on) {
  style_ = on ? (style_ | bit) : (style_ & ~bit);
  ApplyStyleBits();
  Invalidate();
}

void RichEdit::SetReadOnly(bool read_only) {
  // read_only_ feeds PropertyBits, and the style bit keeps style_ in step with it.
  read_only_ = read_only;
  SetStyleBit(kEditReadOnly, read_only);
}

void RichEdit::SetRich(bool rich) {
  // Without a host only the flag changes; CreateHost reads it through PropertyBits.
  rich_ = rich;
  if (host_) {
    // The services take the mode only while empty; keep the text across.
    const std::wstring text = GetText();
    host_->Services()->TxSetText(L"");
    host_->SetPropertyBit(TXTBIT_RICHTEXT, rich);
    host_->Services()->TxSetText(text.c_str());
  }
}

void RichEdit::SetEnabled(bool enabled) {
  ScrollableBox::SetEnabled(enabled);
  // Reapplied so the disabled colour follows the enabled state.
  ApplyTextColor();
}

void RichEdit::SetPos(RECT rect) {
  ScrollableBox::SetPos(rect);
  // The text rectangle depends on the content rectangle, so it is recomputed after each move.
  UpdateTextRect();
}

RECT RichEdit::TextRect() const { return text_rect_; }

POINT RichEdit::PosFromChar(long cp) const {
  // With no host the answer stays (0, 0).
  POINTL at{0, 0};
  Send(EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&at), cp);
  return POINT{at.x, at.y};
}

LONG RichEdit::FontLineHeight() const {
  HDC screen = ::GetDC(nullptr);
  const FontInfo* info = GlobalResources::GetFontInfo(font_id_, screen);
  // Answers 0 when the font has no metrics; callers treat 0 as unknown.
  const LONG line = info && info->has_metrics ? info->metrics.tmHeight : 0;
  if (screen) ::ReleaseDC(nullptr, screen);
  return line;
}

SIZE RichEdit::NaturalTextSize() const {
  // Empty text has no natural size. The width starts as the content width, which the services may
  // narrow to fit.
  if (!host_ || GetTextLength() == 0) return SIZE{0, 0};
  const RECT content = ContentRect();
  LONG width = content.right - content.left;
  LONG height = 0;
  const SIZEL extent{-1, -1};
  HDC screen = ::GetDC(nullptr);
  const HRESULT hr = host_->Services()->TxGetNaturalSize(DVASPECT_CONTENT, screen, nullptr, nullptr,
                                                         TXTNS_FITTOCONTENT, &extent, &width, &height);
  if (screen) ::ReleaseDC(nullptr, screen);
  if (FAILED(hr)) {
    // Services without it: the lines at the font's own height.
    const LONG lines = (style_ & kEditMultiLine) ? std::max<LONG>(1, static_cast<LONG>(Send(EM_GETLINECOUNT))) : 1;
    width = content.right - content.left;
    height = FontLineHeight() * lines;
  }
  return SIZE{width, height};
}

// For top alignment the text gets the whole content rectangle. Otherwise the measured height is
// placed in it: content 40 px high with 16 px of text leaves 24 spare, so vcenter moves the top
// down 12 and bottom moves it down 24, each with a 16 px height.
void RichEdit::UpdateTextRect() {
  RECT rect = ContentRect();
  if (text_valign_ != 0 && host_) {
    // Lines are counted at the full rectangle's width, at the height the
    // services lay them out in: a fallback face for another script may make
    // them taller than the font's own. An empty text centres one line.
    host_->SetClientRect(rect);
    LONG height = NaturalTextSize().cy;
    if (height <= 0) height = FontLineHeight();
    // Clamped so the spare room is never negative; text taller than the box keeps the full
    // rectangle.
    height = std::min<LONG>(height, rect.bottom - rect.top);
    const LONG spare = rect.bottom - rect.top - height;
    if (height > 0 && spare > 0) {
      rect.top += text_valign_ == 1 ? spare / 2 : spare;
      rect.bottom = rect.top + height;
    }
  }
  text_rect_ = rect;
  if (host_) host_->SetClientRect(rect);
}

std::wstring RichEdit::GetText() const {
  // Before the host exists the pending text is the text. A failed read gives an empty string.
  if (!host_) return pending_text_;
  BSTR text = nullptr;
  if (FAILED(host_->Services()->TxGetText(&text)) || !text) return std::wstring();
  // The BSTR's own length is used, so embedded nulls survive; the string is freed right after
  // copying.
  std::wstring result(text, ::SysStringLen(text));
  ::SysFreeString(text);
  return result;
}

void RichEdit::SetText(const std::wstring& text) {
  // Kept for CreateHost, which hands it to the host once it exists.
  if (!host_) {
    pending_text_ = text;
    return;
  }
  host_->Services()->TxSetText(text.c_str());
  UpdateTextRect();
  Invalidate();
}

void RichEdit::SetTextId(const std::wstring& id) { SetText(StringTable::GetText(id)); }

long RichEdit::GetTextLength() const {
  if (!host_) return static_cast<long>(pending_text_.size());
  // GTL_PRECISE with code page 1200 counts exact UTF-16 units.
  GETTEXTLENGTHEX query{GTL_NUMCHARS | GTL_PRECISE, 1200};
  return static_cast<long>(Send(EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&query), 0));
}

void RichEdit::SetSel(long start, long end) {
  CHARRANGE range{start, end};
  Send(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
}

void RichEdit::ReplaceSel(const std::wstring& text, bool can_undo) {
  // Number mode filters here, so pastes and program insertions are also limited to digits.
  const std::wstring insert = number_ ? DigitsOnly(text) : text;
  Send(EM_REPLACESEL, can_undo ? TRUE : FALSE, reinterpret_cast<LPARAM>(insert.c_str()));
}

void RichEdit::SetPromptText(const std::wstring& text) {
  prompt_text_ = text;
  Invalidate();
}

void RichEdit::SetPromptTextId(const std::wstring& id) {
  prompt_text_id_ = id;
  Invalidate();
}

std::wstring RichEdit::GetPromptText() const {
  // An explicit prompt text wins over a prompt text id.
  if (prompt_text_.empty() && !prompt_text_id_.empty()) return StringTable::GetText(prompt_text_id_);
  return prompt_text_;
}

bool RichEdit::IsPromptShown() const {
  // The prompt shows only in prompt mode, on an empty edit, with a non-empty prompt.
  return prompt_mode_ && GetTextLength() == 0 && !GetPromptText().empty();
}

void RichEdit::SetAttribute(const std::wstring& name, const std::wstring& value) {
  if (name == L"vscrollbar") {
    // Turning a bar on also sets kEditDisableNoScroll, and turning it off leaves that bit set. The
    // attribute is then passed to the base box as well.
    style_ = IsTrue(value) ? (style_ | kEditVScrollBar | kEditDisableNoScroll) : (style_ & ~kEditVScrollBar);
    ApplyStyleBits();
    ScrollableBox::SetAttribute(name, value);
  } else if (name == L"hscrollbar") {
    style_ = IsTrue(value) ? (style_ | kEditHScrollBar | kEditDisableNoScroll) : (style_ & ~kEditHScrollBar);
    ApplyStyleBits();
    ScrollableBox::SetAttribute(name, value);
  } else if (name == L"autovscroll") {
    SetStyleBit(kEditAutoVScroll, IsTrue(value));
  } else if (name == L"autohscroll") {
    SetStyleBit(kEditAutoHScroll, IsTrue(value));
  } else if (name == L"multiline") {
    SetStyleBit(kEditMultiLine, IsTrue(value));
  } else if (name == L"readonly") {
    SetReadOnly(IsTrue(value));
  } else if (name == L"password") {
    password_ = IsTrue(value);
    SetStyleBit(kEditPassword, password_);
  } else if (name == L"number") {
    number_ = IsTrue(value);
    SetStyleBit(kEditNumber, number_);
  } else if (name == L"align") {
    // Tokens are found by substring, checked in this order: "left" clears centre and right before
    // "hcenter" or "right" can set them, and among vertical tokens the last one checked wins, so
    // "top bottom" gives bottom.
    if (value.find(L"left") != std::wstring::npos) style_ &= ~(kEditCenter | kEditRight);
    if (value.find(L"hcenter") != std::wstring::npos) style_ |= kEditCenter;
    if (value.find(L"right") != std::wstring::npos) style_ |= kEditRight;
    if (value.find(L"top") != std::wstring::npos) text_valign_ = 0;
    if (value.find(L"vcenter") != std::wstring::npos) text_valign_ = 1;
    if (value.find(L"bottom") != std::wstring::npos) text_valign_ = 2;
    ApplyStyleBits();
    UpdateTextRect();
  } else if (name == L"normaltextcolor") {
    text_color_name_ = SkipBlanks(value);
    ApplyTextColor();
  } else if (name == L"disabledtextcolor") {
    disabled_color_name_ = SkipBlanks(value);
    ApplyTextColor();
  } else if (name == L"caretcolor") {
    caret_color_ = SkipBlanks(value);
  } else if (name == L"promptmode") {
    // Only "true" sets prompt mode; no value clears it.
    if (value == L"true") prompt_mode_ = true;
  } else if (name == L"promptcolor") {
    prompt_color_ = SkipBlanks(value);
  } else if (name == L"prompttext") {
    SetPromptText(value);
  } else if (name == L"prompttextid") {
    SetPromptTextId(value);
  } else if (name == L"focusedimage") {
    focused_image_.SetImageDescriptor(value);
  } else if (name == L"font") {
    SetFont(value);
  } else if (name == L"text") {
    SetText(value);
  } else if (name == L"textid") {
    SetTextId(value);
  } else if (name == L"wanttab") {
    want_tab_ = IsTrue(value);
  } else if (name == L"wantreturnmsg") {
    want_return_msg_ = IsTrue(value);
  } else if (name == L"returnmsgwantctrl") {
    return_msg_want_ctrl_ = IsTrue(value);
  } else if (name == L"rich") {
    SetRich(IsTrue(value));
  } else {
    ScrollableBox::SetAttribute(name, value);
  }
}

// Answers -1 outside the text rectangle, past the end of the text, or when the point lies beside a
// glyph rather than on it.
long RichEdit::CharAt(POINT point) const {
  if (!host_ || !::PtInRect(&text_rect_, point)) return -1;
  POINTL at{point.x, point.y};
  const long cp = static_cast<long>(Send(EM_CHARFROMPOS, 0, reinterpret_cast<LPARAM>(&at)));
  if (cp < 0 || cp >= GetTextLength()) return -1;
  // The nearest character is answered for any point; keep only a point on
  // the character's own cell.
  POINTL first{0, 0};
  POINTL next{0, 0};
  Send(EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&first), cp);
  Send(EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&next), cp + 1);
  HDC screen = ::GetDC(nullptr);
  const FontInfo* info = GlobalResources::GetFontInfo(font_id_, screen);
  // 16 pixels stand in when the font has no metrics.
  const LONG line = info && info->has_metrics ? info->metrics.tmHeight : 16;
  if (screen) ::ReleaseDC(nullptr, screen);
  // The point must lie within one line height of the character's top.
  if (at.y < first.y || at.y >= first.y + line) return -1;
  // On one line the cell spans between the two x positions in either order, as right-to-left text
  // places the next character to the left. When the next character starts a new line, any x from
  // the character's start rightward counts.
  const auto on_cell = [&at](const POINTL& from, const POINTL& to) {
    if (to.y == from.y) return at.x >= std::min(from.x, to.x) && at.x < std::max(from.x, to.x);
    return at.x >= from.x;
  };
  if (on_cell(first, next)) return cp;
  // In right-to-left runs the services may answer the mirrored character of
  // the run; the cell under the point is then another one of the same line.
  const long line_index = static_cast<long>(Send(EM_LINEFROMCHAR, cp));
  const long line_start = static_cast<long>(Send(EM_LINEINDEX, line_index));
  const long line_length = static_cast<long>(Send(EM_LINELENGTH, line_start));
  if (line_start < 0) return -1;
  POINTL from{0, 0};
  Send(EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&from), line_start);
  // Bounded by the text length as well as the line length.
  for (long c = line_start; c < line_start + line_length && c < GetTextLength(); ++c) {
    POINTL to{0, 0};
    Send(EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&to), c + 1);
    if (from.y == first.y && on_cell(from, to)) return c;
    from = to;
  }
  return -1;
}

void RichEdit::ForwardMouse(UINT message, EventArgs* args) {
  // Modifier and button flags are rebuilt from the current key state, as the WM_ mouse messages
  // carry them.
  WPARAM keys = 0;
  if (KeyDown(VK_CONTROL)) keys |= MK_CONTROL;
  if (KeyDown(VK_SHIFT)) keys |= MK_SHIFT;
  if (IsMouseHeld()) keys |= MK_LBUTTON;
  Send(message, keys, MAKELPARAM(args->mouse_point.x, args->mouse_point.y));
}

void RichEdit::PasteDigits() {
  HWND hwnd = GetWindow() ? GetWindow()->GetHWND() : nullptr;
  // If the clipboard cannot be opened nothing is pasted.
  if (!::OpenClipboard(hwnd)) return;
  std::wstring text;
  if (HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
    // Bounded by the block's size: clipboard text need not end in a null.
    const SIZE_T chars = ::GlobalSize(data) / sizeof(wchar_t);
    if (const auto* p = static_cast<const wchar_t*>(::GlobalLock(data))) {
      size_t length = 0;
      while (length < chars && p[length]) ++length;
      text.assign(p, length);
      ::GlobalUnlock(data);
    }
  }
  ::CloseClipboard();
  // ReplaceSel drops every character but digits.
  ReplaceSel(text);
}

void RichEdit::HandleMessage(EventArgs* args) {
  // Without a host, or while disabled, the base box handles everything.
  if (!host_ || !IsEnabled()) {
    ScrollableBox::HandleMessage(args);
    return;
  }
  switch (args->type) {
    case kEventChar: {
      const wchar_t ch = static_cast<wchar_t>(args->wparam);
      if (ch == L'\t' && !want_tab_ && KeyDown(VK_TAB)) {
        SendEvent(kEventTab);
        return;
      }
      // Pairs with the key-down branch below: the '\r' character that follows a Return turned into
      // kEventReturn is dropped, so it does not also insert a line break.
      if (ch == L'\r' && swallow_return_char_) {
        swallow_return_char_ = false;
        return;
      }
      // Control characters (Backspace, Ctrl+letters) still act in number
      // mode; printable ones must be digits.
      if (number_ && ch >= 0x20 && (ch < L'0' || ch > L'9')) return;
      Send(WM_CHAR, args->wparam, args->lparam);
      return;
    }
    case kEventKeyDown: {
      const WPARAM key = args->wparam;
      // Cleared on every key-down so a stale flag cannot eat a later Return.
      swallow_return_char_ = false;
      // With returnmsgwantctrl true, Ctrl+Return sends kEventReturn and plain Return goes into the
      // text; with it false, the reverse. Shift+Return always goes to the text.
      if (key == VK_RETURN && !KeyDown(VK_SHIFT) && want_return_msg_ &&
          KeyDown(VK_CONTROL) == return_msg_want_ctrl_) {
        swallow_return_char_ = true;
        SendEvent(kEventReturn);
        return;
      }
      // Ctrl+V and Shift+Insert paste through the digit filter in number mode.
      if (number_ && ((key == 'V' && KeyDown(VK_CONTROL)) || (key == VK_INSERT && KeyDown(VK_SHIFT)))) {
        PasteDigits();
        return;
      }
      Send(WM_KEYDOWN, key, args->lparam);
      return;
    }
    case kEventKeyUp:
      Send(WM_KEYUP, args->wparam, args->lparam);
      return;
    case kEventMouseButtonDown:
    case kEventInternalDoubleClick:
    case kEventPointerDown:
      // Pointer events are used only when the control receives pointers; otherwise the base box
      // gets them.
      if (args->type == kEventPointerDown && !IsReceivePointer()) break;
      SetFocus();
      SetMouseHeld(true);
      ForwardMouse(args->type == kEventInternalDoubleClick ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN, args);
      return;
    case kEventMouseButtonUp:
    case kEventPointerUp:
      if (args->type == kEventPointerUp && !IsReceivePointer()) break;
      ForwardMouse(WM_LBUTTONUP, args);
      SetMouseHeld(false);
      return;
    case kEventMouseMove:
      ForwardMouse(WM_MOUSEMOVE, args);
      return;
    case kEventMouseScrollWheel:
      // Only a multi-line edit scrolls with the wheel.
      if (!(style_ & kEditMultiLine)) break;
      Send(WM_MOUSEWHEEL, args->wparam, args->lparam);
      return;
    case kEventSetCursor:
      if (::PtInRect(&text_rect_, args->mouse_point)) {
        HDC screen = ::GetDC(nullptr);
        const HRESULT hr = host_->Services()->OnTxSetCursor(DVASPECT_CONTENT, -1, nullptr, nullptr, screen,
                                                            nullptr, &text_rect_, args->mouse_point.x,
                                                            args->mouse_point.y);
        if (screen) ::ReleaseDC(nullptr, screen);
        // The I-beam stands in when the services cannot set the cursor.
        if (FAILED(hr)) ::SetCursor(::LoadCursorW(nullptr, IDC_IBEAM));
        return;
      }
      break;
    case kEventInternalSetFocus:
      // The base box takes focus before the host is activated; on kill-focus the host is
      // deactivated after the base.
      ScrollableBox::HandleMessage(args);
      if (host_) {
        host_->Services()->OnTxUIActivate();
        Send(WM_SETFOCUS);
      }
      return;
    case kEventInternalKillFocus:
      ScrollableBox::HandleMessage(args);
      if (host_) {
        Send(WM_KILLFOCUS);
        host_->Services()->OnTxUIDeactivate();
      }
      return;
    default:
      break;
  }
  ScrollableBox::HandleMessage(args);
}

void RichEdit::PaintChildren(IRenderContext* context, const RECT& dirty) {
  // Layers in order: focus image, text, prompt, caret, then child controls such as scroll bars.
  if (IsFocused()) DrawImage(context, focused_image_);
  if (host_) {
    RECT update;
    if (::IntersectRect(&update, &dirty, &text_rect_)) {
      const RECTL bounds{text_rect_.left, text_rect_.top, text_rect_.right, text_rect_.bottom};
      host_->Services()->TxDraw(DVASPECT_CONTENT, 0, nullptr, nullptr, context->GetDC(), nullptr, &bounds,
                                nullptr, &update, nullptr, 0, TXTVIEW_ACTIVE);
    }
  }
  if (IsPromptShown()) {
    UINT style = DT_SINGLELINE | DT_NOCLIP;
    if (style_ & kEditCenter) style |= DT_CENTER;
    if (style_ & kEditRight) style |= DT_RIGHT;
    if (text_valign_ == 1) style |= DT_VCENTER;
    if (text_valign_ == 2) style |= DT_BOTTOM;
    context->DrawText(ContentRect(), GetPromptText(), GlobalResources::GetTextColor(prompt_color_), font_id_,
                      style, 255);
  }
  if (host_ && IsFocused() && host_->CaretShown()) {
    // The caret is painted by the control, opaque black unless a caret colour is named.
    const DWORD caret = caret_color_.empty() ? 0xFF000000 : GlobalResources::GetTextColor(caret_color_);
    context->FillColor(host_->CaretRect(), caret, 255);
  }
  ScrollableBox::PaintChildren(context, dirty);
}

void RichEdit::OnTxTextChanged() {
  // The layout is redone before the change event so handlers see the new text rectangle.
  UpdateTextRect();
  Invalidate();
  SendEvent(kEventTextChange);
}

void RichEdit::OnTxCapture(bool capture) {
  Window* window = GetWindow();
  // Kept so DestroyHost can release capture still held.
  captured_ = capture;
  if (!window) return;
  if (capture) {
    window->SetCapture(this);
  } else if (window->GetCaptureControl() == this) {
    window->ReleaseCapture();
  }
}

void RichEdit::OnTxScrollRange(bool vertical, long range) {
  ScrollBar* bar = vertical ? GetVerticalScrollBar() : GetHorizontalScrollBar();
  // Negative ranges and positions are clamped to 0.
  if (bar) bar->SetScrollRange(std::max(0L, range));
}

void RichEdit::OnTxScrollPos(bool vertical, long pos) {
  ScrollBar* bar = vertical ? GetVerticalScrollBar() : GetHorizontalScrollBar();
  if (bar) bar->SetScrollPos(std::max(0L, pos));
}

// ---------------------------------------------------------------------------

HyperlinkText::HyperlinkText() {
  // Set directly because no host exists yet; CreateHost reads them through PropertyBits.
  rich_ = true;
  read_only_ = true;
  style_ |= kEditMultiLine | kEditCenter | kEditReadOnly;
  text_valign_ = 1;
}

void HyperlinkText::OnFirstInit() {
  RichEdit::OnFirstInit();
  // Markup given before the host existed is applied now.
  if (!pending_markup_.empty()) {
    const std::wstring markup = std::move(pending_markup_);
    pending_markup_.clear();
    SetLinkText(markup);
  }
}

void HyperlinkText::SetAttribute(const std::wstring& name, const std::wstring& value) {
  if (name == L"linkcolor") {
    link_color_ = SkipBlanks(value);
  } else {
    // The plain span colour is remembered and the attribute still passed on.
    if (name == L"normaltextcolor") span_color_ = SkipBlanks(value);
    RichEdit::SetAttribute(name, value);
  }
}

void HyperlinkText::SetLinkText(const std::wstring& markup) {
  // Kept for OnFirstInit, which applies it once the host exists.
  if (!host_) {
    pending_markup_ = markup;
    return;
  }
  // The host is rebuilt once, the first time the markup contains Hangul; the flag stops any later
  // rebuild. If rebuilding fails no text is set.
  if (!recreated_for_hangul_ && ContainsHangul(markup)) {
    recreated_for_hangul_ = true;
    links_.clear();
    if (!CreateHost()) return;
  }
  links_.clear();
  // The whole text goes in at once, then the colours: each change makes the
  // text services lay the text out again, and a change per span made a
  // sentence with two links cost some 20 ms under Wine.
  std::wstring text;
  for (const LinkSpan& span : ParseLinkMarkup(markup)) {
    const long start = static_cast<long>(text.size());
    // Stored as the text services store it: a paragraph ends in one "\r".
    for (size_t i = 0; i < span.text.size(); ++i) {
      const wchar_t c = span.text[i];
      if (c == L'\r' && i + 1 < span.text.size() && span.text[i + 1] == L'\n') continue;
      text += c == L'\n' ? L'\r' : c;
    }
    const long end = static_cast<long>(text.size());
    // Unnamed spans and empty ones get no link range.
    if (!span.name.empty() && end > start) links_.push_back(LinkRange{start, end, span.name});
  }
  // The text is written by the program, not typed: lift the read-only bit
  // for the time of the build. The plain spans' colour and the centred
  // paragraph are set as the defaults of the empty text, which the text
  // then takes: two fewer layouts.
  host_->SetPropertyBit(TXTBIT_READONLY, false);
  host_->Services()->TxSetText(L"");
  SetSpanFormat(false, SCF_DEFAULT);
  PARAFORMAT2 para{};
  para.cbSize = sizeof(para);
  para.dwMask = PFM_ALIGNMENT | PFM_RTLPARA;
  para.wAlignment = PFA_CENTER;
  // A right-to-left paragraph is set when the markup holds Hebrew or Arabic.
  if (ContainsRightToLeft(markup)) para.wEffects = PFE_RTLPARA;
  Send(EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&para));
  host_->Services()->TxSetText(text.c_str());
  // Each link range is coloured and underlined through the selection.
  for (const LinkRange& link : links_) {
    SetSel(link.start, link.end);
    SetSpanFormat(true, SCF_SELECTION);
  }
  // Collapses the selection to the start so no range stays selected.
  SetSel(0, 0);
  // Read-only comes back from the member, not forced on.
  host_->SetPropertyBit(TXTBIT_READONLY, read_only_);
  UpdateTextRect();
  Invalidate();
}

void HyperlinkText::SetSpanFormat(bool link, WPARAM scope) {
  CHARFORMAT2W cf{};
  cf.cbSize = sizeof(cf);
  cf.dwMask = CFM_COLOR | CFM_UNDERLINE;
  cf.dwEffects = link ? CFE_UNDERLINE : 0;
  // Plain spans fall back to the normal colour when no normaltextcolor was given.
  const std::wstring& color = link ? link_color_ : (span_color_.empty() ? normal_color_ : span_color_);
  cf.crTextColor = ColorRefOf(color);
  Send(EM_SETCHARFORMAT, scope, reinterpret_cast<LPARAM>(&cf));
}

std::wstring HyperlinkText::GetLinkName(const EventArgs* args) const {
  if (!args || links_.empty()) return std::wstring();
  // CharAt may answer -1, which is passed to LinkNameAt as it stands.
  return LinkNameAt(links_, CharAt(args->mouse_point));
}

void HyperlinkText::HandleMessage(EventArgs* args) {
  if (host_ && !links_.empty()) {
    // The hand cursor shows only over a link; elsewhere the edit's own cursor applies.
    if (args->type == kEventSetCursor && !GetLinkName(args).empty()) {
      ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
      return;
    }
    if ((args->type == kEventMouseButtonDown || (args->type == kEventPointerDown && IsReceivePointer())) &&
        !GetLinkName(args).empty()) {
      // A press on a link becomes a link-click event from this control and is not forwarded, so
      // the caret and selection stay put.
      EventArgs click = *args;
      click.type = kEventCustomLinkClick;
      click.sender = this;
      click.timestamp = ::GetTickCount();
      DeliverEvent(&click);
      return;
    }
  }
  RichEdit::HandleMessage(args);
}

}  // namespace ui
