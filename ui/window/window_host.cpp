// The native half of Window: registration, creation, message routing to
// the control tree, tooltips and painting.
#include <windowsx.h>

#include <algorithm>
#include <cwchar>

#include "base/log/log.h"
#include "base/win32/windows_version.h"
#include "ui/animation/animation_player.h"
#include "ui/animation/framework_timer.h"
#include "ui/box/box.h"
#include "ui/control/control.h"
#include "ui/core/global_resources.h"
#include "ui/render/render_interface.h"
#include "ui/utils/dpi_scaler.h"
#include "ui/window/window.h"

#include <commctrl.h>

namespace ui {

namespace {

// Reflected messages go back to the child control at the original message number plus this offset,
// so the child's own procedure can tell a reflection from a message sent to it directly.
constexpr UINT kReflectBase = 0x2000;  // reflected notifications: message + this
// Used both for the fade-in in OnLayoutReady and for the fade-out in Close.
constexpr int kFadeInMs = 250;
// Longer than kFadeInMs, so the 250 ms close fade has ended before WM_CLOSE is posted at 300 ms.
constexpr int kCloseDelayMs = 300;

// Set by benchmarks before any window exists; read on the UI thread.
Window::FramePresentedHook frame_presented_hook = nullptr;

// Returns every control it is given, so the result of FindControl is the first control that the
// flagged walk reaches.
Control* HitVisitor(Control* control, void* /*data*/) { return control; }

// Filled by TabVisitor during one walk of the tree: |current| is the focused control, |passed|
// tells whether the walk has reached it, |first| and |last| are the first and last candidates
// overall, |last_before| is the last candidate before the focused control, and |next| is the first
// candidate after it.
struct TabSearch {
  Control* current;
  bool passed;
  Control* first;
  Control* last_before;
  Control* next;
  Control* last;
};

// A control is a tab stop only when it is visible in the tree, enabled, not marked no-focus,
// keyboard-enabled and has the lowest bit of ControlFlags() set.
bool TakesFocus(Control* control) {
  return control->IsVisibleInTree() && control->IsEnabled() && !control->IsNoFocus() &&
         control->IsKeyboardEnabled() && (control->ControlFlags() & 1) != 0;
}

// Walks in tree order recording the controls around the focused one.
Control* TabVisitor(Control* control, void* data) {
  // For tree order A, B (focused), C this gives first=A, last_before=A, next=C and last=C; it
  // always returns null, so all results are in |search|.
  auto* search = static_cast<TabSearch*>(data);
  // The focused control is never a candidate itself, even when it takes focus; reaching it only
  // flips |passed|.
  if (control == search->current) {
    search->passed = true;
    return nullptr;
  }
  if (!TakesFocus(control)) return nullptr;
  if (!search->first) search->first = control;
  search->last = control;
  if (!search->passed) {
    search->last_before = control;
  } else if (!search->next) {
    search->next = control;
  }
  return nullptr;
}

// GET_X_LPARAM and GET_Y_LPARAM keep the sign, so screen points left of or above the primary
// monitor survive the conversion.
POINT ClientPointFromScreen(HWND hwnd, LPARAM lparam) {
  POINT point{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
  ::ScreenToClient(hwnd, &point);
  return point;
}

}  // namespace

// With a superclass name, the class copies that class's settings and keeps its procedure in
// original_proc_, so CallOriginalProc chains unhandled messages to it; without one,
// CallOriginalProc keeps DefWindowProcW.
bool Window::RegisterWindowClass() {
  const std::wstring class_name = WindowClassName();
  // A window with no class name cannot be created, so Create fails on it.
  if (class_name.empty()) return false;
  HINSTANCE instance = ::GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  const std::wstring super = SuperclassName();
  if (!super.empty()) {
    // System classes are looked up with a null instance first, then classes registered by this
    // module.
    if (!::GetClassInfoExW(nullptr, super.c_str(), &wc) && !::GetClassInfoExW(instance, super.c_str(), &wc)) {
      QLOG_ERR(L"window class to superclass not found: {0}") << super;
      return false;
    }
    original_proc_ = wc.lpfnWndProc;
    // GetClassInfoExW overwrote the structure, so cbSize is set again before registering.
    wc.cbSize = sizeof(wc);
  } else {
    wc.style = WindowClassStyle();
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  }
  wc.lpfnWndProc = &Window::WindowProc;
  wc.hInstance = instance;
  wc.lpszClassName = class_name.c_str();
  // An existing class counts as success, so many windows can share one class and only the first
  // registration does any work.
  if (!::RegisterClassExW(&wc) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    QLOG_ERR(L"window class registration failed: {0}") << class_name;
    return false;
  }
  return true;
}

HWND Window::Create(HWND parent, const std::wstring& name, DWORD style, DWORD ex_style, bool layered,
                    const RECT& rect) {
  // A second Create on the same object returns null and leaves the existing window untouched.
  if (hwnd_ || !RegisterWindowClass()) return nullptr;
  layered_ = layered;
  if (layered) ex_style |= WS_EX_LAYERED;
  // |this| goes in as the creation parameter; WindowProc takes it at WM_NCCREATE and binds the
  // handle before any later message is routed.
  HWND hwnd = ::CreateWindowExW(ex_style, WindowClassName().c_str(), name.c_str(), style, rect.left, rect.top,
                                rect.right - rect.left, rect.bottom - rect.top, parent, nullptr,
                                ::GetModuleHandleW(nullptr), this);
  if (!hwnd) return nullptr;
  const LONG_PTR current = ::GetWindowLongPtrW(hwnd, GWL_STYLE);
  // A caption in the requested style is removed after creation, so the window is left without the
  // system caption.
  if (current & WS_CAPTION) ::SetWindowLongPtrW(hwnd, GWL_STYLE, current & ~WS_CAPTION);
  return hwnd;
}

// Messages that arrive before WM_NCCREATE find no object in GWLP_USERDATA and go to
// DefWindowProcW.
LRESULT CALLBACK Window::WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  Window* self = nullptr;
  if (message == WM_NCCREATE) {
    self = static_cast<Window*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    self->hwnd_ = hwnd;
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  } else {
    self = reinterpret_cast<Window*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  }
  if (!self) return ::DefWindowProcW(hwnd, message, wparam, lparam);
  if (message == WM_NCDESTROY) {
    // The original procedure handles WM_NCDESTROY first; the object's native state is then
    // cleared, so any later message for this handle finds no object.
    const LRESULT result = self->CallOriginalProc(message, wparam, lparam);
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    if (self->paint_dc_) ::ReleaseDC(hwnd, self->paint_dc_);
    self->paint_dc_ = nullptr;
    self->tooltip_ = nullptr;  // owned by the window: destroyed with it
    self->hwnd_ = nullptr;
    // Stops a pending delayed close from Close.
    self->close_timer_.Cancel();
    GlobalResources::UnregisterWindow(hwnd);
    // Handlers subscribed to the close event run with hwnd_ already null, so HasNativeWindow
    // reports false inside them.
    self->DispatchWindowEvent(kEventWindowClose);
    // Last: a skinned window deletes itself here.
    self->OnFinalMessage(hwnd);
    // Only the saved result is returned: after OnFinalMessage nothing may touch |self|.
    return result;
  }
  return self->HandleMessage(message, wparam, lparam);
}

LRESULT Window::CallOriginalProc(UINT message, WPARAM wparam, LPARAM lparam) {
  return ::CallWindowProcW(original_proc_, hwnd_, message, wparam, lparam);
}

void Window::OnFinalMessage(HWND /*hwnd*/) {}

// The DC is taken once and kept until WM_NCDESTROY releases it. Without a render factory no
// context is made, and Paint then only validates the window.
void Window::AttachNativeWindow(HWND hwnd) {
  hwnd_ = hwnd;
  if (!paint_dc_) paint_dc_ = ::GetDC(hwnd);
  if (!render_ && GlobalResources::GetRenderFactory())
    render_ = GlobalResources::GetRenderFactory()->CreateRenderContext();
}

void Window::ShowWindow(bool show, bool take_focus) {
  if (!hwnd_) return;
  ::ShowWindow(hwnd_, show ? (take_focus ? SW_SHOWNORMAL : SW_SHOWNOACTIVATE) : SW_HIDE);
}

// Centres on the work area of the window's monitor, clamped so the window stays inside it: a 800
// px wide window on a 0..1920 work area gets x = 560, while a 2000 px one gets (1920 - 2000) / 2 =
// -40, min with -80 gives -80, and max with 0 puts it at 0.
void Window::CenterWindow() {
  if (!hwnd_) return;
  RECT window;
  ::GetWindowRect(hwnd_, &window);
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  ::GetMonitorInfoW(::MonitorFromWindow(hwnd_, MONITOR_DEFAULTTOPRIMARY), &info);
  const RECT area = info.rcWork;
  const int width = window.right - window.left, height = window.bottom - window.top;
  int x = area.left + (area.right - area.left - width) / 2;
  int y = area.top + (area.bottom - area.top - height) / 2;
  x = std::max<int>(area.left, std::min<int>(x, area.right - width));
  y = std::max<int>(area.top, std::min<int>(y, area.bottom - height));
  ::SetWindowPos(hwnd_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Window::Close(UINT code) {
  if (!hwnd_) return;
  // An owner that is disabled is taken to mean this window is modal.
  const HWND owner = ::GetWindow(hwnd_, GW_OWNER);
  if (owner && !::IsWindowEnabled(owner)) {
    // A modal window gives its owner back before it goes.
    ::EnableWindow(owner, TRUE);
    ::SetFocus(owner);
  }
  Box* root = GetRoot();
  FrameworkTimer* timer = FrameworkTimer::GetInstance();
  // Without a root, a framework timer or Vista, the window closes at once with no fade.
  if (!root || !timer || !base::win32::IsVistaOrNewer()) {
    ::PostMessageW(hwnd_, WM_CLOSE, code, 0);
    return;
  }
  // A layered window fades its window alpha from the current value to 0; any other window fades
  // the root control.
  if (layered_) {
    // The window's own alpha carries the fade: no repaint per step.
    auto player = std::make_shared<AnimationPlayer>();
    window_fade_ = player;
    player->SetStartValue(window_alpha_);
    player->SetEndValue(0);
    player->SetTotalMillSeconds(kFadeInMs);
    player->SetCallback([this](int value) { SetWindowAlpha(value); });
    player->Start();
  } else {
    root->SetVisibleWithFade(false);
  }
  // The timer lambda captures the handle and the code, not |this|, and is tied to close_timer_,
  // which WindowProc cancels at WM_NCDESTROY.
  const HWND hwnd = hwnd_;
  timer->AddTimer(
      close_timer_.AliveFlag(), [hwnd, code] { ::PostMessageW(hwnd, WM_CLOSE, code, 0); }, kCloseDelayMs, 1);
}

// Called by Paint from the first arrangement, before that paint presents, so the fade starts with
// the first frame.
void Window::OnLayoutReady() {
  Box* root = GetRoot();
  if (!root || !base::win32::IsVistaOrNewer()) return;
  if (layered_) {
    auto player = std::make_shared<AnimationPlayer>();
    window_fade_ = player;
    player->SetStartValue(0);
    player->SetEndValue(255);
    player->SetTotalMillSeconds(kFadeInMs);
    player->SetAcceleration(0.3);
    player->SetDeceleration(0.7);
    player->SetCallback([this](int value) { SetWindowAlpha(value); });
    // Set at once and not left to the player: the present that follows in the same Paint then uses
    // alpha 0, and FramePresented does not yet count it as the first visible frame.
    window_alpha_ = 0;
    player->Start();
  } else {
    // A non-layered window cannot change its own alpha, so the root's alpha animation is stretched
    // to the same 250 ms and the root is shown through it.
    root->SetFade(kFadeAlpha, true);
    if (AnimationPlayer* player = root->Animations()->PlayerFor(kFadeAlpha)) {
      player->SetTotalMillSeconds(kFadeInMs);
      player->SetAcceleration(0.3);
      player->SetDeceleration(0.7);
    }
    root->SetVisibleWithFade(true);
  }
}

void Window::PresentLayered(POINT position, SIZE size, const RECT& dirty, BLENDFUNCTION blend) {
  // Only the dirty part is copied to the screen where the system can say
  // so (Vista on): a hover repaints a button, not the whole window.
  using UpdateIndirect = BOOL(WINAPI*)(HWND, const UPDATELAYEREDWINDOWINFO*);
  // Looked up only once per process; it is null where user32 has no such export, and then the full
  // copy below is used every time.
  static const auto update_indirect = reinterpret_cast<UpdateIndirect>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "UpdateLayeredWindowIndirect")));
  // The surface is copied from its origin, so surface pixels map one to one to the window.
  POINT origin{0, 0};
  if (update_indirect) {
    UPDATELAYEREDWINDOWINFO info{};
    info.cbSize = sizeof(info);
    info.pptDst = &position;
    info.psize = &size;
    info.hdcSrc = render_->GetDC();
    info.pptSrc = &origin;
    info.pblend = &blend;
    info.dwFlags = ULW_ALPHA;
    info.prcDirty = &dirty;
    // When the indirect call fails, the code falls through to the full-surface update.
    if (update_indirect(hwnd_, &info)) return;
  }
  ::UpdateLayeredWindow(hwnd_, nullptr, &position, &size, render_->GetDC(), &origin, 0, &blend, ULW_ALPHA);
}

// The value is clamped and stored even with no window: 300 becomes 255 and -5 becomes 0, and the
// next Paint presents with it.
void Window::SetWindowAlpha(int alpha) {
  window_alpha_ = static_cast<BYTE>(std::max(0, std::min(alpha, 255)));
  // A render width of 0 means nothing has been painted yet, so there is no bitmap to present.
  if (!hwnd_ || !layered_ || !render_ || render_->GetWidth() == 0) return;
  // The bitmap is unchanged: present it again with the new alpha.
  BLENDFUNCTION blend = {AC_SRC_OVER, 0, window_alpha_, AC_SRC_ALPHA};
  POINT origin{0, 0};
  ::UpdateLayeredWindow(hwnd_, nullptr, nullptr, nullptr, render_->GetDC(), &origin, 0, &blend, ULW_ALPHA);
  // Every fade step counts as a frame, so the first step above alpha 0 of a layered fade-in
  // becomes the first visible frame.
  FramePresented();
}

// The hook hears every frame, including frames at alpha 0; OnFirstVisibleFrame runs once, on the
// first present of a non-layered window or the first with nonzero alpha of a layered one.
void Window::FramePresented() {
  if (frame_presented_hook) frame_presented_hook(hwnd_, paint_count_, window_alpha_);
  if (first_visible_frame_seen_ || (layered_ && window_alpha_ == 0)) return;
  first_visible_frame_seen_ = true;
  OnFirstVisibleFrame();
}

void Window::SubscribeWindowEvent(int type, EventHandler handler) {
  window_handlers_[type].push_back(std::move(handler));
}

// The handlers for |type| run first, then those for kEventAll; the first handler that returns
// false stops both lists and makes the result false.
bool Window::DispatchWindowEvent(int type, WPARAM wparam, LPARAM lparam) {
  EventArgs args;
  args.type = type;
  args.timestamp = ::GetTickCount();
  args.wparam = wparam;
  args.lparam = lparam;
  for (int list : {type, static_cast<int>(kEventAll)}) {
    auto it = window_handlers_.find(list);
    if (it == window_handlers_.end()) continue;
    // Copied because a running handler may add handlers to this same list, which would invalidate
    // the iteration.
    const std::vector<EventHandler> handlers = it->second;  // a handler may subscribe more
    for (const EventHandler& handler : handlers) {
      if (handler && !handler(&args)) return false;
    }
  }
  return true;
}

void Window::AddMessageFilter(IUIMessageFilter* filter) {
  // Null filters and filters already present are ignored, so each filter is called at most once
  // per message.
  if (filter && std::find(filters_.begin(), filters_.end(), filter) == filters_.end()) filters_.push_back(filter);
}

void Window::RemoveMessageFilter(IUIMessageFilter* filter) {
  filters_.erase(std::remove(filters_.begin(), filters_.end(), filter), filters_.end());
}

Control* Window::FindControlAt(POINT point) const {
  Box* root = GetRoot();
  if (!root) return nullptr;
  // Topmost visible hit-testable control first; a match that belongs to another window yields
  // null.
  Control* found = root->FindControl(&HitVisitor, &point, kFindVisible | kFindHitTest | kFindTopFirst);
  return found && found->GetWindow() == this ? found : nullptr;
}

// Static: the event goes only to |control|, with |control| itself as the sender, and nothing is
// sent when it is null.
void Window::SendTo(Control* control, int type, POINT point, WPARAM wparam, LPARAM lparam, wchar_t key) {
  if (!control) return;
  EventArgs args;
  args.type = type;
  args.sender = control;
  args.timestamp = ::GetTickCount();
  args.mouse_point = point;
  args.wparam = wparam;
  args.lparam = lparam;
  args.key = key;
  control->DeliverEvent(&args);
}

void Window::SetNextTabControl(bool forward) {
  Box* root = GetRoot();
  if (!root) return;
  // With no focus, |passed| starts true: forward then picks the first tab stop and backward the
  // last one.
  TabSearch search{GetFocus(), GetFocus() == nullptr, nullptr, nullptr, nullptr, nullptr};
  root->FindControl(&TabVisitor, &search, 0);
  Control* target = nullptr;
  // From the last tab stop, |next| stays null and forward wraps to |first|; from the first,
  // backward wraps to |last|.
  if (forward) {
    target = search.next ? search.next : search.first;
  } else {
    target = search.last_before ? search.last_before : search.last;
  }
  if (target) SetFocus(target);
}

void Window::OnMouseMove(POINT point) {
  // Hover and leave are requested once per cycle; WM_MOUSEHOVER and WM_MOUSELEAVE clear
  // mouse_tracking_, so the next move arms them again.
  if (!mouse_tracking_) {
    TRACKMOUSEEVENT track{};
    track.cbSize = sizeof(track);
    track.dwFlags = TME_HOVER | TME_LEAVE;
    track.hwndTrack = hwnd_;
    // The hover delay follows the tooltip's initial delay when a tooltip exists, otherwise 400 ms.
    track.dwHoverTime = tooltip_ ? static_cast<DWORD>(::SendMessageW(tooltip_, TTM_GETDELAYTIME, TTDT_INITIAL, 0))
                                 : 400;
    mouse_tracking_ = ::TrackMouseEvent(&track) != FALSE;
  }
  SetLastMousePos(point);
  Control* now = FindControlAt(point);
  Control* before = GetHoverControl();
  if (now != before) {
    // A tooltip for another control is hidden as soon as the mouse leaves that control.
    if (tooltip_control_ && tooltip_control_ != now) HideTooltip();
    // The hover is switched before the leave event, so a leave handler already sees the new hover
    // control.
    SetHoverControl(now);
    // The alive flag is taken before any handler runs, so it can show afterwards whether the new
    // control was destroyed.
    std::weak_ptr<base::WeakFlag> now_alive = now ? now->AliveFlag() : std::weak_ptr<base::WeakFlag>();
    if (before) SendTo(before, kEventMouseLeave, point);
    // A leave handler may have destroyed the new control.
    if (now && !now_alive.expired() && GetHoverControl() == now) SendTo(now, kEventMouseEnter, point);
  }
  // While a button is held, moves go to the pressed control even when the mouse is over another
  // one, so drags keep their target.
  if (Control* target = clicked_ ? clicked_ : GetHoverControl()) SendTo(target, kEventMouseMove, point);
}

void Window::OnButtonDown(POINT point, int event_type) {
  ::SetFocus(hwnd_);
  SetLastMousePos(point);
  Control* control = FindControlAt(point);
  if (!control) return;
  clicked_ = control;
  ::SetCapture(hwnd_);
  SendTo(control, event_type, point);
}

void Window::OnButtonUp(POINT point, int event_type) {
  SetLastMousePos(point);
  Control* control = clicked_;
  clicked_ = nullptr;
  // releasing_capture_ is set because ReleaseCapture sends WM_CAPTURECHANGED synchronously, and
  // that handler would otherwise cancel the press that is ending normally.
  if (::GetCapture() == hwnd_) {
    releasing_capture_ = true;
    ::ReleaseCapture();
    releasing_capture_ = false;
  }
  // The up event goes to the pressed control, not to the control under the mouse.
  if (control) SendTo(control, event_type, point);
}

void Window::CancelPress() {
  Control* control = clicked_;
  clicked_ = nullptr;
  if (::GetCapture() == hwnd_) {
    releasing_capture_ = true;
    ::ReleaseCapture();
    releasing_capture_ = false;
  }
  // A control-level capture is dropped as well; a held control that is also the pressed one gets
  // CancelPress only once.
  if (Control* held = GetCaptureControl()) {
    Window::ReleaseCapture();
    if (held != control) held->CancelPress();
  }
  if (control) control->CancelPress();
}

void Window::ShowTooltip(Control* control) {
  // Nothing is shown for a foreign control or an empty text; the tooltip window is created on
  // first use, owned by this window.
  if (!control || control->GetWindow() != this) return;
  const std::wstring text = control->TooltipText();
  if (text.empty()) return;
  if (!tooltip_) {
    ::InitCommonControls();  // the only common control the framework makes
    tooltip_ = ::CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd_, nullptr,
                                 ::GetModuleHandleW(nullptr), nullptr);
    if (!tooltip_) return;
  }
  TOOLINFOW tool{};
  tool.cbSize = sizeof(tool);
  tool.uFlags = TTF_IDISHWND | TTF_TRACK | TTF_ABSOLUTE;
  tool.hwnd = hwnd_;
  // There is one tool record, keyed by this window's handle, so a previous control's record is
  // deleted before the new one is added.
  tool.uId = reinterpret_cast<UINT_PTR>(hwnd_);
  if (tooltip_control_) ::SendMessageW(tooltip_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  // The tool record points into this string for as long as it is shown.
  tooltip_text_ = text;
  tool.lpszText = &tooltip_text_[0];
  tool.rect = control->GetPos();
  ::SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  ::SendMessageW(tooltip_, TTM_SETMAXTIPWIDTH, 0, std::max(0, control->TooltipWidth()));
  // The tracking tooltip is placed at the control's bottom-left corner, converted to screen
  // coordinates.
  POINT at{tool.rect.left, tool.rect.bottom};
  ::ClientToScreen(hwnd_, &at);
  ::SendMessageW(tooltip_, TTM_TRACKPOSITION, 0, MAKELPARAM(at.x, at.y));
  ::SendMessageW(tooltip_, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&tool));
  tooltip_control_ = control;
}

void Window::HideTooltip() {
  // Does nothing when no tip is shown; the record is deactivated, then deleted.
  if (!tooltip_ || !tooltip_control_) return;
  TOOLINFOW tool{};
  tool.cbSize = sizeof(tool);
  tool.uFlags = TTF_IDISHWND;
  tool.hwnd = hwnd_;
  tool.uId = reinterpret_cast<UINT_PTR>(hwnd_);
  ::SendMessageW(tooltip_, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&tool));
  ::SendMessageW(tooltip_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  tooltip_control_ = nullptr;
}

// Filters run in turn on a copy of filters_; a filter that claims a message ends its routing,
// except for WM_MOUSEMOVE, which always reaches OnMouseMove so the hover state stays current.
LRESULT Window::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  if (!filters_.empty()) {
    const std::vector<IUIMessageFilter*> filters = filters_;  // a filter may remove itself
    for (IUIMessageFilter* filter : filters) {
      bool handled = false;
      const LRESULT result = filter->FilterMessage(message, wparam, lparam, &handled);
      if (handled && message != WM_MOUSEMOVE) return result;
    }
  }
  switch (message) {
    case kMessageReleasePending:
      ReleasePending();
      return 0;
    case WM_ERASEBKGND:
      // Claims the erase so the system never paints a background over what the surface presents.
      return 1;
    case WM_PAINT:
      Paint();
      return 0;
    case WM_WINDOWPOSCHANGED:
      // A hidden window's paint requests are dropped; a layered one gets no
      // paint of its own when it shows, since nothing of it is invalid yet.
      if (reinterpret_cast<const WINDOWPOS*>(lparam)->flags & SWP_SHOWWINDOW)
        ::RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_INTERNALPAINT);
      break;
    case WM_SIZE: {
      // The focused control hears of the resize first; the root is then rearranged, and the whole
      // client area is invalidated without erasing, so the next Paint runs the arrangement.
      if (Control* focus = GetFocus()) focus->SendEvent(kEventWindowSize);
      if (Box* root = GetRoot()) root->Arrange();
      SetArrangePending(true);
      if (hwnd_) ::InvalidateRect(hwnd_, nullptr, FALSE);
      break;
    }
    case WM_CAPTURECHANGED:
      // Someone else took the mouse while a control was held: no click.
      if (!releasing_capture_ && reinterpret_cast<HWND>(lparam) != hwnd_ && (clicked_ || GetCaptureControl()))
        CancelPress();
      break;
    case WM_KILLFOCUS:
      if (clicked_ || GetCaptureControl()) CancelPress();
      break;
    case WM_CLOSE: {
      // Hover, press and focus are all ended while the handle is still valid; the message then
      // reaches the original procedure, which closes the window.
      HideTooltip();
      if (Control* hover = GetHoverControl()) {
        SetHoverControl(nullptr);
        SendTo(hover, kEventMouseLeave, GetLastMousePos());
      }
      CancelPress();
      SetFocus(nullptr);
      if (HWND owner = ::GetWindow(hwnd_, GW_OWNER)) ::SetFocus(owner);
      break;
    }
    case WM_SETCURSOR: {
      // Only the client area is handled, and not while a button is held; returning TRUE keeps the
      // default procedure from setting the class cursor.
      if (LOWORD(lparam) != HTCLIENT || clicked_) break;
      POINT point;
      ::GetCursorPos(&point);
      ::ScreenToClient(hwnd_, &point);
      Control* control = FindControlAt(point);
      if (!control) break;
      SendTo(control, kEventSetCursor, point, wparam, lparam);
      return TRUE;
    }
    case WM_NOTIFY:
    case WM_COMMAND:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC: {
      // Only a real child window gets the reflection: a menu's command has
      // no window, and a notification names its sender in the header.
      HWND child = nullptr;
      if (message == WM_NOTIFY) {
        const auto* header = reinterpret_cast<const NMHDR*>(lparam);
        child = header ? header->hwndFrom : nullptr;
      } else {
        child = reinterpret_cast<HWND>(lparam);
      }
      if (child && ::IsWindow(child) && ::IsChild(hwnd_, child))
        return ::SendMessageW(child, message + kReflectBase, wparam, lparam);
      break;
    }
    case WM_CONTEXTMENU: {
      Control* target = nullptr;
      POINT point = GetLastMousePos();
      // The coordinates (-1, -1) mean the menu key: the focused control gets the event at the last
      // mouse position.
      if (GET_X_LPARAM(lparam) == -1 && GET_Y_LPARAM(lparam) == -1) {
        target = GetFocus();  // from the keyboard
      } else {
        point = ClientPointFromScreen(hwnd_, lparam);
        target = clicked_ ? clicked_ : FindControlAt(point);
      }
      // A press still in progress is dropped without an up event.
      if (clicked_) {
        clicked_ = nullptr;
        if (::GetCapture() == hwnd_) ::ReleaseCapture();
      }
      if (!target) break;
      SendTo(target, kEventInternalMenu, point, 0, MAKELPARAM(point.x, point.y));
      return 0;
    }
    case WM_KEYDOWN: {
      // Tab moves focus unless the focused control takes Tab itself; before the first layout it
      // only invalidates the root.
      if (wparam == VK_TAB && !(GetFocus() && GetFocus()->WantsTab())) {
        if (first_layout_) {
          if (Box* root = GetRoot()) root->Invalidate();
          return 0;
        }
        // GetKeyState is negative while Shift is down, so Shift+Tab moves backward.
        SetNextTabControl(::GetKeyState(VK_SHIFT) >= 0);
        return 0;
      }
      Control* focus = GetFocus();
      if (!focus) break;
      // The key-up goes to this control even when focus moves while the key is down.
      key_pressed_ = focus;
      SendTo(focus, kEventKeyDown, GetLastMousePos(), wparam, lparam, static_cast<wchar_t>(wparam));
      return 0;
    }
    case WM_KEYUP: {
      Control* control = key_pressed_;
      key_pressed_ = nullptr;
      if (!control) break;
      SendTo(control, kEventKeyUp, GetLastMousePos(), wparam, lparam, static_cast<wchar_t>(wparam));
      return 0;
    }
    case WM_CHAR: {
      Control* focus = GetFocus();
      if (!focus) break;
      SendTo(focus, kEventChar, GetLastMousePos(), wparam, lparam, static_cast<wchar_t>(wparam));
      return 0;
    }
    case WM_MOUSEMOVE:
      OnMouseMove(POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
      return 0;
    case WM_LBUTTONDOWN:
      OnButtonDown(POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)}, kEventMouseButtonDown);
      return 0;
    case WM_LBUTTONDBLCLK:
      OnButtonDown(POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)}, kEventInternalDoubleClick);
      return 0;
    case WM_LBUTTONUP:
      OnButtonUp(POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)}, kEventMouseButtonUp);
      return 0;
    case WM_RBUTTONDOWN:
      OnButtonDown(POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)}, kEventMouseRightButtonDown);
      return 0;
    case WM_RBUTTONUP:
      OnButtonUp(POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)}, kEventMouseRightButtonUp);
      // OnButtonUp has cleared clicked_ by the time the resulting WM_CONTEXTMENU arrives.
      break;  // the default procedure turns it into WM_CONTEXTMENU
    case WM_MOUSEWHEEL: {
      // Wheel coordinates come in screen space, unlike the other mouse messages.
      const POINT point = ClientPointFromScreen(hwnd_, lparam);
      Control* control = FindControlAt(point);
      if (!control) break;
      SendTo(control, kEventMouseScrollWheel, point, wparam, lparam);
      return 0;
    }
    case WM_MOUSEHOVER: {
      mouse_tracking_ = false;
      Control* hover = GetHoverControl();
      if (!hover) break;
      SendTo(hover, kEventMouseHover, GetLastMousePos(), wparam, lparam);
      // The hover control is read again because the hover handler may have changed it.
      ShowTooltip(GetHoverControl());
      return 0;
    }
    case WM_MOUSELEAVE:
      HideTooltip();
      // Only when tracking is still armed, a synthetic move at (-1, -1), outside the client area,
      // runs the hover routing so the hovered control can get its leave event.
      if (mouse_tracking_) ::PostMessageW(hwnd_, WM_MOUSEMOVE, 0, MAKELPARAM(-1, -1));
      mouse_tracking_ = false;
      break;
    default:
      break;
  }
  return CallOriginalProc(message, wparam, lparam);
}

void Window::SizeToRoot() {
  Box* root = GetRoot();
  if (!root || !hwnd_) return;
  // The root measures against 99999 by 99999, and the result is clamped to its min and max: a
  // 300x200 measure with a min width of 400 becomes 400x200.
  SIZE size = root->MeasureSize(SIZE{99999, 99999});
  size.cx = std::max(size.cx, static_cast<LONG>(std::max(0, root->GetMinWidth())));
  size.cy = std::max(size.cy, static_cast<LONG>(std::max(0, root->GetMinHeight())));
  size.cx = std::min(size.cx, static_cast<LONG>(root->GetMaxWidth()));
  size.cy = std::min(size.cy, static_cast<LONG>(root->GetMaxHeight()));
  if (size.cx <= 0 || size.cy <= 0) return;
  RECT client;
  ::GetClientRect(hwnd_, &client);
  // Nothing happens when the client area already has the size, so the WM_SIZE from SetWindowPos
  // cannot resize again.
  if (client.right == size.cx && client.bottom == size.cy) return;
  ::SetWindowPos(hwnd_, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Window::Paint() {
  Box* root = GetRoot();
  // With nothing to draw, the window is validated so that WM_PAINT does not keep arriving, and the
  // accumulated rectangle is dropped.
  if (::IsIconic(hwnd_) || !root || !render_) {
    ::ValidateRect(hwnd_, nullptr);
    ClearInvalidRect();
    return;
  }
  // An auto-sized root resizes the window before the client area is read below.
  if (IsArrangePending() && root->NeedsArrange() && root->IsAutoSized()) SizeToRoot();

  RECT client;
  ::GetClientRect(hwnd_, &client);
  RECT update{0, 0, 0, 0};
  ::GetUpdateRect(hwnd_, &update, FALSE);
  const RECT pending = GetInvalidRect();
  ::UnionRect(&update, &update, &pending);
  ClearInvalidRect();
  PAINTSTRUCT ps;
  ::BeginPaint(hwnd_, &ps);
  ::EndPaint(hwnd_, &ps);

  if (::IsRectEmpty(&update) && !IsArrangePending()) return;
  if (layered_) {
    // Parts off the virtual screen are never painted by invalidation; take
    // them whole, since the surface is presented in full.
    RECT window;
    ::GetWindowRect(hwnd_, &window);
    const RECT screen{::GetSystemMetrics(SM_XVIRTUALSCREEN), ::GetSystemMetrics(SM_YVIRTUALSCREEN),
                      ::GetSystemMetrics(SM_XVIRTUALSCREEN) + ::GetSystemMetrics(SM_CXVIRTUALSCREEN),
                      ::GetSystemMetrics(SM_YVIRTUALSCREEN) + ::GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    // For example, a window whose left edge sits at -50 on a virtual screen starting at 0 gets
    // update.left = client.left.
    if (window.left < screen.left) update.left = client.left;
    if (window.top < screen.top) update.top = client.top;
    if (window.right > screen.right) update.right = client.right;
    if (window.bottom > screen.bottom) update.bottom = client.bottom;
  }
  if (IsArrangePending()) {
    // Controls moved by the arrangement invalidate their areas, and those areas join the update.
    ArrangeRoot(client);
    const RECT moved = GetInvalidRect();
    ::UnionRect(&update, &update, &moved);
    ClearInvalidRect();
    if (first_layout_) {
      first_layout_ = false;
      OnLayoutReady();
    }
  }
  // When the surface changed size, its old content is lost, so the whole client area is painted.
  if (render_->Resize(client.right, client.bottom)) update = client;
  ::IntersectRect(&update, &update, &client);
  if (::IsRectEmpty(&update)) return;
  last_paint_rect_ = update;
  ++paint_count_;

  // A layered update first has its alpha set to zero, then the root paints it under a clip.
  if (layered_) render_->ZeroAlpha(update, 0);
  {
    AutoClip clip(render_.get(), update);
    PaintRoot(render_.get(), update);
  }
  if (layered_) {
    // The body is the root's rectangle minus its layout padding, and that padding is where the
    // shadow lies.
    const RECT padding = root->GetLayout() ? root->GetLayout()->GetPadding() : RECT{0, 0, 0, 0};
    RECT body = root->GetPos();
    body.left += padding.left;
    body.top += padding.top;
    body.right -= padding.right;
    body.bottom -= padding.bottom;
    const POINT offset = root->GetRenderOffset();
    if (shadow_attached_ && offset.x == 0 && offset.y == 0) {
      // The body's corner pixels keep their own alpha: that is where the
      // round corner meets the shadow.
      RECT fix;
      // An update inside the body has its own rectangle handed to RepairAlpha; one that reaches
      // any body edge hands the whole body with a one-pixel inset.
      if (::IntersectRect(&fix, &body, &update)) {
        const bool corner = fix.left == body.left || fix.top == body.top || fix.right == body.right ||
                            fix.bottom == body.bottom;
        if (corner)
          render_->RepairAlpha(body, RECT{1, 1, 1, 1});
        else
          render_->RepairAlpha(fix, RECT{0, 0, 0, 0});
      }
    } else if (alpha_fix_.left > 0 || alpha_fix_.top > 0 || alpha_fix_.right > 0 || alpha_fix_.bottom > 0) {
      body.left += alpha_fix_.left;
      body.top += alpha_fix_.top;
      body.right -= alpha_fix_.right;
      body.bottom -= alpha_fix_.bottom;
      RECT fix;
      if (::IntersectRect(&fix, &body, &update)) render_->RepairAlpha(fix, RECT{0, 0, 0, 0});
    }
    RECT window;
    ::GetWindowRect(hwnd_, &window);
    POINT position{window.left, window.top};
    // A layered window is presented at its window position with the client size, passing the
    // update as the dirty part.
    SIZE size{client.right, client.bottom};
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, window_alpha_, AC_SRC_ALPHA};
    PresentLayered(position, size, update, blend);
  } else {
    ::BitBlt(paint_dc_, update.left, update.top, update.right - update.left, update.bottom - update.top,
             render_->GetDC(), update.left, update.top, SRCCOPY);
  }
  FramePresented();
}

// One hook is shared by every window in the process; null turns it off.
void Window::SetFramePresentedHook(FramePresentedHook hook) { frame_presented_hook = hook; }

}  // namespace ui
