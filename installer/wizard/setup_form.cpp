/*
 * Drives the installer's wizard window through its home, download and end pages, which are the
 * items of the switch_ tab box. Loading the skin looks up the named controls and sets their texts.
 * The first visible frame posts kFinishInitMessage, and its handler builds the analytics and
 * report clients, the downloader and the language list, once; handlers that need these earlier
 * call FinishInitData themselves. The install click checks the product and the path, then starts
 * the download; the download's and the installation's finished messages then lead to the
 * installation, the end page or an error box. While a message box or the folder dialog is open,
 * boxes_showing_ is above zero and those finished messages wait in held_; they are reposted
 * through kReleaseHeldMessage once the last box closes, and quitting_ drops them for good.
 */
#include "installer/wizard/setup_form.h"

#include <shlobj.h>

#include <cwchar>

#include "base/log/log.h"
#include "base/util/string_util.h"
#include "installer/utils/device_id.h"
#include "installer/utils/public_fun.h"
#include "installer/utils/setup_launcher.h"
#include "ui/box/list_box.h"
#include "ui/core/string_table.h"
#include "ui/utils/dpi_scaler.h"

namespace {

// Process-wide: one quit box at a time, whatever calls Close.
bool g_quit_box_showing = false;

std::wstring Text(const wchar_t* id) { return ui::StringTable::GetText(id); }

std::string Utf8(const std::wstring& text) { return base::WideToUtf8(text); }

// A table's message with its one placeholder filled. Not a format string: a
// table with a stray "%s" would otherwise read arguments that are not there.
std::wstring FillPlaceholder(std::wstring text, const wchar_t* placeholder, const std::wstring& value) {
  // Only the first occurrence is replaced: with "%s" and "App", "Close %s and %s" becomes "Close
  // App and %s". A text without the placeholder comes back unchanged.
  const size_t at = text.find(placeholder);
  if (at != std::wstring::npos) text.replace(at, std::wcslen(placeholder), value);
  return text;
}

template <typename T>
T* Find(ui::Window* window, const wchar_t* name) {
  // Null when no control has this name or the control is of another type, so every member found
  // this way is checked before use.
  return dynamic_cast<T*>(window->FindControl(name));
}

// The shell's item list, freed with the task allocator.
struct ItemIdListTraits {
  static void Free(PIDLIST_ABSOLUTE list) { ::CoTaskMemFree(list); }
  // SHBrowseForFolderW returns null when the dialog is cancelled, and this marks that as nothing
  // to free.
  static PIDLIST_ABSOLUTE InvalidValue() { return nullptr; }
};

}  // namespace

SetupForm::SetupForm(std::wstring title) : title_(std::move(title)) {}

SetupForm::~SetupForm() = default;

std::wstring SetupForm::WindowClassName() const { return title_; }

// Before the skin is loaded switch_ is null and the home page is reported, so Close then asks
// through the quit box.
int SetupForm::CurrentPage() const { return switch_ ? switch_->GetCurSel() : kHomePage; }

LRESULT SetupForm::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  // Every message, including those handled here, still goes on to WindowImplBase::HandleMessage at
  // the end.
  switch (message) {
    case WM_TIMER:
      HandleTimer(message, wparam, lparam);
      break;
    case WM_DOWNLOAD_PROGRESS: {
      const auto* progress = reinterpret_cast<const DownloadProgress*>(lparam);
      // A null pointer or a percent above 100 is dropped. ShowProgress then ignores a step equal
      // to the bar's current value.
      if (progress && progress->percent <= 100) ShowProgress(ProgressStep(progress->percent));
      break;
    }
    // Posted by ShowBox and BrowseForFolder when the last open box closes.
    case kReleaseHeldMessage:
      ReleaseHeldMessages();
      break;
    // Posted by OnFirstVisibleFrame; FinishInitData's flag makes this a no-op if a click already
    // ran it.
    case kFinishInitMessage:
      FinishInitData();
      break;
    case WM_DOWNLOAD_FINISHED:
    case WM_INSTALL_FINISHED:
      // A confirmed quit is final: no box, no page, no installation after it.
      if (quitting_) break;
      // A box's own loop dispatches posted messages: an error box must not
      // stack on the quit box, nor the end page arrive under it.
      if (boxes_showing_ > 0) {
        // Replayed later, in arrival order, by ReleaseHeldMessages.
        held_.push_back({message, wparam, lparam});
        break;
      }
      // The download result's lparam is nonzero on success. The installation's outcome arrives in
      // wparam, and StartInstallation posts kInstallerNotStarted there itself.
      if (message == WM_DOWNLOAD_FINISHED) OnDownloadFinished(lparam != 0);
      else OnInstallFinished(static_cast<InstallOutcome>(wparam));
      break;
    default:
      break;
  }
  return WindowImplBase::HandleMessage(message, wparam, lparam);
}

// Controls missing from the skin stay null here; InitData runs last because it writes to them.
void SetupForm::OnSkinLoaded() {
  QLOG_APP(L"------- init window -------");
  HINSTANCE instance = ::GetModuleHandleW(nullptr);
  // Shared icons belong to the system; nothing to free.
  auto icon = [instance](int metric_x, int metric_y) {
    return static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(107), IMAGE_ICON, ::GetSystemMetrics(metric_x),
                                           ::GetSystemMetrics(metric_y), LR_SHARED));
  };
  ::SendMessageW(GetHWND(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon(SM_CXICON, SM_CYICON)));
  ::SendMessageW(GetHWND(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon(SM_CXSMICON, SM_CYSMICON)));

  // Every event that bubbles to the root reaches HandleUiEvent, which sorts the events by type and
  // by sender name.
  GetRoot()->SubscribeBubbled(ui::kEventAll, ui::WeakHandler(this, [this](ui::EventArgs* args) {
                                return HandleUiEvent(args);
                              }));
  minbtn_ = Find<ui::Button>(this, L"minbtn");
  closebtn_ = Find<ui::Button>(this, L"closebtn");
  switch_ = Find<ui::TabBox>(this, L"switch");
  btn_install_ = Find<ui::Button>(this, L"btn_install");
  link_agreement_ = Find<ui::HyperlinkText>(this, L"link_agreement");
  checkbox_text_ = Find<ui::CheckBox>(this, L"checkbox_text");
  checkbox_icon_ = Find<ui::CheckBox>(this, L"checkbox_icon");
  // The link handler is subscribed only when the skin has the link, so OnLinkClick can use
  // link_agreement_ without a check.
  if (link_agreement_) {
    link_agreement_->Subscribe(ui::kEventCustomLinkClick,
                               ui::WeakHandler(this, [this](ui::EventArgs* args) { return OnLinkClick(args); }));
  }
  box_custom_ = Find<ui::Box>(this, L"box_custom");
  label_langauge_ = Find<ui::Label>(this, L"label_langauge");
  combo_language_ = Find<ui::Combo>(this, L"combo_language");
  label_path_ = Find<ui::Label>(this, L"label_path");
  // A single-line field: it never wraps.
  edit_path_ = Find<ui::RichEdit>(this, L"edit_path");
  label_error_ = Find<ui::Label>(this, L"label_error");
  checkbox_default_ = Find<ui::CheckBox>(this, L"checkbox_default");
  // Kept as a plain control, since only its background image is ever set.
  download_bk_ = FindControl(L"download_bk");
  label_carousel_ = Find<ui::Label>(this, L"label_carousel");
  label_installing_ = Find<ui::Label>(this, L"label_installing");
  label_progress_ = Find<ui::Label>(this, L"label_progress");
  progress_ = Find<ui::Progress>(this, L"progress");
  btn_hide_ = Find<ui::Button>(this, L"btn_hide");
  label_tip_ = Find<ui::Label>(this, L"label_tip");
  label_complete_ = Find<ui::Label>(this, L"label_complete");
  btn_start_ = Find<ui::Button>(this, L"btn_start");
  InitData();
}

// Only the work the first frame needs: languages_ is set up before ApplyTexts reads the table, and
// settings_ is loaded before the default path is read from it.
void SetupForm::InitData() {
  QLOG_APP(L"------- init data -------");
  languages_.Init(GetUserUILanguageCode());
  settings_.Load();
  if (edit_path_) edit_path_->SetText(settings_.GetDefaultInstallPath());
  if (closebtn_) closebtn_->SetVisibleWithFade(true);
  if (minbtn_) minbtn_->SetVisibleWithFade(true);
  if (checkbox_text_) checkbox_text_->SetSelected(false, false);
  if (checkbox_icon_) checkbox_icon_->SetSelected(false, false);
  if (switch_) switch_->SelectItem(kHomePage);
  ApplyTexts();
  // An index from 1 to 3 means the carousel is running (OnInstallClick sets 1); any other value
  // shows no slide.
  if (carousel_index_ >= 1 && carousel_index_ <= 3) ShowSlide(carousel_index_);
}

// Posted rather than run inside the frame's present; posted messages still
// come before any input the user gives the window.
void SetupForm::OnFirstVisibleFrame() { ::PostMessageW(GetHWND(), kFinishInitMessage, 0, 0); }

void SetupForm::FinishInitData() {
  // The flag is set before the work, so a nested call made while the work runs returns at once and
  // it all happens once per run.
  if (data_finished_) return;
  data_finished_ = true;
  // One device id is computed and handed to both clients.
  const std::string device_id = GetDeviceId();
  QLOG_APP(L"------- init ga -------");
  analytics_.InitFromSettings(settings_, device_id);
  QLOG_APP(L"------- init xd -------");
  report_.InitFromSettings(settings_, device_id, GetFileVersionString(ExecutableFileName()));
  // Creating the downloader here lets OnInstallClick, which calls this first, read downloader_'s
  // file size.
  CreateDownloader();
  FillLanguageList();
  // Sent once per run, because of the flag above.
  analytics_.SendEvent("Installer_Popup", "");
}

// Rewrites every text from the table; it runs at start-up and after each language change.
void SetupForm::ApplyTexts() {
  if (btn_install_) btn_install_->SetText(Text(L"STRID_HOMEPAGE_INSTALL"));
  if (link_agreement_) link_agreement_->SetLinkText(Text(L"STRID_HOMEPAGE_AGREEMENT"));
  if (checkbox_text_) checkbox_text_->SetText(Text(L"STRID_HOMEPAGE_CUSTOM") + L"  ");
  if (label_langauge_) label_langauge_->SetText(Text(L"STRID_HOMEPAGE_LANGUAGE_OPTIONS"));
  if (label_path_) label_path_->SetText(Text(L"STRID_HOMEPAGE_INSTALL_PATH"));
  if (label_error_) label_error_->SetText(Text(L"STRID_HOMEPAGE_INVALID_PATH"));
  if (checkbox_default_) checkbox_default_->SetText(Text(L"STRID_HOMEPAGE_ASSOC_DEFAULT"));
  if (label_installing_) label_installing_->SetText(Text(L"STRID_DOWNLOADPAGE_INSTALLING"));
  if (label_tip_) label_tip_->SetText(Text(L"STRID_DOWNLOADPAGE_INSTALL_TIP"));
  if (btn_hide_) btn_hide_->SetText(Text(L"STRID_DOWNLOADPAGE_HIDE"));
  // Cached for ShowSlide, which shows slogans_[index - 1] for carousel slides 1 to 3.
  slogans_[0] = Text(L"STRID_DOWNLOADPAGE_CAROUSEL0");
  slogans_[1] = Text(L"STRID_DOWNLOADPAGE_CAROUSEL1");
  slogans_[2] = Text(L"STRID_DOWNLOADPAGE_CAROUSEL2");
  if (label_complete_) label_complete_->SetText(Text(L"STRID_ENDPAGE_COMPLETE") + L" ");
  if (btn_start_) btn_start_->SetText(Text(L"STRID_ENDPAGE_START"));
}

bool SetupForm::HandleUiEvent(ui::EventArgs* args) {
  // Every event returns true; one without a sender is ignored.
  if (!args->sender) return true;
  const std::wstring& name = args->sender->GetName();
  if (args->type == ui::kEventClick) {
    if (name == L"btn_install") OnInstallClick();
    else if (name == L"btn_path") BrowseForFolder();
    else if (name == L"btn_hide") ::SendMessageW(GetHWND(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    else if (name == L"btn_start") StartNow();
  } else if (args->type == ui::kEventSelect || args->type == ui::kEventUnSelect) {
    if (name == L"checkbox_text" || name == L"checkbox_icon") {
      // Both checkboxes open the same box and mirror each other; a failed cast gives null, which
      // ToggleCustomBox ignores.
      ToggleCustomBox(dynamic_cast<ui::CheckBox*>(args->sender));
    } else if (name == L"combo_language") {
      ApplyComboLanguage();
    }
  }
  return true;
}

bool SetupForm::OnLinkClick(ui::EventArgs* args) {
  // Only the names "eula" and "terms" open a URL; any other link does nothing.
  const std::wstring name = link_agreement_->GetLinkName(args);
  if (name == L"eula") OpenUrl(Text(L"URLID_EULA"));
  else if (name == L"terms") OpenUrl(Text(L"URLID_TERMS"));
  return true;
}

int SetupForm::ShowBox(const std::wstring& text, UINT flags) {
  // A counter rather than a flag, so nested boxes keep the messages held until the outermost box
  // closes.
  ++boxes_showing_;
  const int answer = ::MessageBoxW(GetHWND(), text.c_str(), L"", flags);
  --boxes_showing_;
  // Handled after the caller has acted on the answer.
  if (boxes_showing_ == 0 && !held_.empty()) ::PostMessageW(GetHWND(), kReleaseHeldMessage, 0, 0);
  return answer;
}

void SetupForm::ReleaseHeldMessages() {
  // Another box may have opened between the post and now, and a confirmed quit discards
  // everything.
  if (boxes_showing_ > 0 || quitting_) return;
  std::vector<HeldMessage> held;
  // Swapped out first, so messages that are held again while reposting land in a fresh held_.
  held.swap(held_);
  // Reposted rather than handled here, so each one passes HandleMessage's quitting and box checks
  // again.
  for (const HeldMessage& m : held) ::PostMessageW(GetHWND(), m.message, m.wparam, m.lparam);
}

void SetupForm::Close(UINT code) {
  // The end page closes without asking.
  if (CurrentPage() == kEndPage) {
    Window::Close(code);
    return;
  }
  // A second Close while the quit box is open, such as one dispatched by the box's own loop, does
  // nothing.
  if (g_quit_box_showing) return;
  FinishInitData();  // "Install_Cancel" needs the analytics client
  g_quit_box_showing = true;
  const int answer = ShowBox(Text(L"STRID_BOX_QUIT"), kQuitBoxFlags);
  g_quit_box_showing = false;
  // Any answer other than IDOK keeps the window open.
  if (answer != IDOK) return;
  // Results held while the box showed have not changed the page, but a
  // finished installation must never be reported as cancelled.
  if (CurrentPage() != kEndPage) analytics_.SendEvent("Install_Cancel", "");
  // Set before the close, so finished messages that arrive afterwards are dropped, and clearing
  // held_ leaves nothing to replay.
  quitting_ = true;
  held_.clear();
  Window::Close(code);
}

LRESULT SetupForm::OnClose(UINT message, WPARAM wparam, LPARAM lparam, bool* handled) {
  // A WM_CLOSE with wparam 0 becomes Close(1) and is marked handled, so it passes through the quit
  // box; any nonzero wparam goes on to end the message loop.
  if (wparam == 0) {
    Close(1);
    *handled = true;
    return 0;
  }
  if (CurrentPage() == kEndPage) {
    // An empty table entry opens nothing.
    const std::wstring feedback = Text(L"URLID_INSTALL");
    if (!feedback.empty()) OpenUrl(feedback);
  }
  ::PostQuitMessage(0);
  return WindowImplBase::OnClose(message, wparam, lparam, handled);
}

// --- Home page options ---------------------------------------------------

void SetupForm::FillLanguageList() {
  if (!combo_language_) return;
  // The map is ordered by key, so the combo lists languages in key order, and ShowLanguage counts
  // indexes in the same order.
  const std::map<std::wstring, LanguageInfo> languages = languages_.GetLanguages();
  const std::wstring current = languages_.GetCurrentLanguage();
  ui::DpiScaler& dpi = ui::DpiScaler::GetInstance();
  // Stays 0, the first item, when the current language is not in the catalogue.
  int selected = 0;
  for (const auto& entry : languages) {
    auto* item = new ui::ListContainerElement();  // the combo's list owns it
    item->SetAttribute(L"class", L"listitem");
    item->SetFixedHeight(dpi.ScaleLength(28));
    item->SetBkColor(L"white");
    item->SetTextPadding(RECT{6, 0, 6, 0}, true);
    item->SetText(entry.second.display_name);
    combo_language_->Add(item);
    // The index of the item just added: with keys "de", "en", "fr" and "en" current, the count is
    // 2 after "en", so 1 is selected.
    if (entry.first == current) selected = static_cast<int>(combo_language_->GetCount()) - 1;
  }
  combo_language_->SelectItem(selected);
}

// Opening grows the switch by the box's height: at 150% a 180-pixel box adds 180 * 100 / 150 = 120
// logical units, giving 480, which scales to 720 pixels; closing goes back to 360.
void SetupForm::ToggleCustomBox(ui::CheckBox* clicked) {
  if (!clicked) return;
  FinishInitData();  // the box shows the language list
  const bool open = clicked->IsSelected();
  ui::CheckBox* other = clicked == checkbox_text_ ? checkbox_icon_ : checkbox_text_;
  if (other) other->SetSelected(open, false);
  ui::DpiScaler& dpi = ui::DpiScaler::GetInstance();
  int height = 360;
  if (open && box_custom_) height += box_custom_->GetFixedHeight() * 100 / dpi.ScalePercent();
  if (switch_) switch_->SetFixedHeight(dpi.ScaleLength(height));
  if (box_custom_) box_custom_->SetVisibleWithFade(open);
}

// Maps the shown display name back to its key; the first match in key order wins, and no match
// keeps the current language, so nothing changes.
void SetupForm::ApplyComboLanguage() {
  if (!combo_language_) return;
  const std::wstring shown = combo_language_->GetText();
  std::wstring key = languages_.GetCurrentLanguage();
  for (const auto& entry : languages_.GetLanguages()) {
    if (entry.second.display_name == shown) {
      key = entry.first;
      break;
    }
  }
  // Texts and the slide are redone only when the language actually changes.
  if (key == languages_.GetCurrentLanguage()) return;
  languages_.SelectLanguage(key);
  ApplyTexts();
  if (carousel_index_ >= 1 && carousel_index_ <= 3) ShowSlide(carousel_index_);
}

void SetupForm::ShowLanguage(const std::wstring& key) {
  // Fills the combo first, so there is an item to select at the computed index.
  FinishInitData();
  languages_.SelectLanguage(key);
  if (combo_language_) {
    // The combo lists the catalogue in its order.
    int index = 0;
    for (const auto& entry : languages_.GetLanguages()) {
      // The index is counted in map order, matching the order in which FillLanguageList added the
      // items.
      if (entry.first == languages_.GetCurrentLanguage()) combo_language_->SelectItem(index);
      ++index;
    }
  }
  ApplyTexts();
  if (carousel_index_ >= 1 && carousel_index_ <= 3) ShowSlide(carousel_index_);
}

void SetupForm::BrowseForFolder() {
  BROWSEINFOW info = {};
  info.hwndOwner = GetHWND();
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_DONTGOBELOWDOMAIN | BIF_NEWDIALOGSTYLE;  // 0x43
  // Counted like a message box, because the dialog runs its own message loop; the release below
  // mirrors ShowBox.
  ++boxes_showing_;
  base::win32::ScopedGeneric<PIDLIST_ABSOLUTE, ItemIdListTraits> chosen(::SHBrowseForFolderW(&info));
  --boxes_showing_;
  wchar_t path[MAX_PATH] = {};
  // A null list skips SHGetPathFromIDListW, and an empty path is treated as no choice.
  const bool have_path = chosen.Valid() && ::SHGetPathFromIDListW(chosen.Get(), path) && path[0];
  if (have_path && edit_path_) {
    edit_path_->SetText(BrowsedInstallPath(path, settings_.GetValue(L"INSTALL_DIR1"),
                                           settings_.GetValue(L"INSTALL_DIR2")));
  }
  if (boxes_showing_ == 0 && !held_.empty()) ::PostMessageW(GetHWND(), kReleaseHeldMessage, 0, 0);
}

bool SetupForm::IsProductRunning() {
  // Returns true only after the user has been told; the caller then stops the installation.
  if (!::IsProcessRunning(settings_.GetProcessName())) return false;
  ShowBox(FillPlaceholder(Text(L"STRID_BOX_APP_RUNNING"), L"%s", settings_.GetProductName()),
          MB_OK | MB_ICONWARNING);
  return true;
}

bool SetupForm::CheckInstallPath(double required_bytes) {
  const std::wstring path = edit_path_ ? edit_path_->GetText() : std::wstring();
  // An invalid path shows label_error_ and no box.
  if (!IsValidInstallPath(path)) {
    if (label_error_) label_error_->SetVisibleWithFade(true);
    return false;
  }
  // The path is fine now, whatever the space says.
  if (label_error_) label_error_->SetVisibleWithFade(false);
  // Truncated to whole megabytes: 3 times a 100 MiB file is 314572800 bytes, which gives 300. With
  // no downloader the requirement is 0.
  const long long required_mb = static_cast<long long>(required_bytes / 1048576.0);
  const double free_mb = GetDiskFreeMB(NormalizeDirPath(path));
  if (free_mb < static_cast<double>(required_mb)) {
    ShowBox(FillPlaceholder(Text(L"STRID_BOX_DISK_NOT_ENOUGH"), L"%d", std::to_wstring(required_mb)),
            MB_OK | MB_ICONWARNING);
    return false;
  }
  return true;
}

// --- Download, installation, completion ----------------------------------

void SetupForm::CreateDownloader() {
  // Created once; FinishInitData and this check both guard against a second downloader.
  if (downloader_) return;
  QLOG_APP(L"download_url:{0}") << settings_.GetDownloadUrl();
  std::wstring folder = LocalAppDataFolder() + L"Temp\\";
  // The folder ends up with backslashes only, whatever form LocalAppDataFolder returned.
  for (wchar_t& c : folder) {
    if (c == L'/') c = L'\\';
  }
  downloader_ = std::make_unique<CHttpDownloader>(GetHWND(), settings_.GetDownloadUrl(), folder);
  // The expected hash and signer are set before any Start.
  downloader_->SetExpectedSha256(Utf8(settings_.GetDownloadSha256()));
  downloader_->SetExpectedSigner(settings_.GetDownloadSigner());
}

void SetupForm::OnInstallClick() {
  // Ensures the analytics client and the downloader exist before the events below are sent and the
  // file size is read.
  FinishInitData();
  // Both start events are sent before the checks, so an attempt that is then refused is still
  // counted.
  analytics_.SendEvent("Install_Start", "");
  report_.Send("install", "start");
  // The combo may show a language picked with the keys, without an event:
  // install what the user sees.
  ApplyComboLanguage();
  if (IsProductRunning()) return;
  // The space check asks for three times the download's size.
  if (!CheckInstallPath(downloader_ ? 3 * downloader_->m_fileSize.load() : 0)) return;
  if (closebtn_) closebtn_->SetVisibleWithFade(false);
  if (minbtn_) minbtn_->SetVisibleWithFade(false);
  if (switch_) {
    switch_->SelectItem(kDownloadPage);
    switch_->SetFixedHeight(ui::DpiScaler::GetInstance().ScaleLength(360));
  }
  if (box_custom_) box_custom_->SetVisibleWithFade(false);
  // One normalised folder for the checks, the settings, the installer's
  // switch and the product's path.
  settings_.SetInstallPath(edit_path_ ? edit_path_->GetText() : std::wstring());
  if (!taskbar_) {
    HRESULT hr = ::CoCreateInstance(CLSID_TaskbarList, nullptr, 0x17, IID_ITaskbarList3, taskbar_.ReceiveVoid());
    // On any failure taskbar_ is left empty, and SetTaskbarProgress then does nothing; creation is
    // tried again on the next click.
    if (FAILED(hr) || !taskbar_ || FAILED(taskbar_->HrInit())) taskbar_.Reset();
  }
  ShowProgress(0);
  StartDownload();
  ::SetTimer(GetHWND(), kCarouselTimer, kCarouselPeriodMs, nullptr);
  carousel_index_ = 1;
}

void SetupForm::StartDownload() {
  if (!downloader_) return;
  QLOG_APP(L"------- start download -------");
  // A file left over from an earlier attempt is removed before Start.
  RemoveFile(downloader_->GetDownloadFilePath());
  downloader_->Start();
}

void SetupForm::RetryDownload() {
  QLOG_APP(L"------- retry download -------");
  ShowProgress(0);
  StartDownload();
}

void SetupForm::ShowProgress(int value) {
  // An unchanged value returns early and skips the taskbar too; a value of 42 shows "(42%)".
  if (!progress_ || static_cast<int>(progress_->GetValue()) == value) return;
  progress_->SetValue(value);
  if (label_progress_) label_progress_->SetText(base::FormatText(L"(%d%%)", value));
  SetTaskbarProgress(TBPF_NORMAL, static_cast<ULONGLONG>(value));
}

void SetupForm::SetTaskbarProgress(TBPFLAG state, ULONGLONG value) {
  if (!taskbar_) return;
  taskbar_->SetProgressState(GetHWND(), state);
  // The taskbar value is read out of 100, like the bar.
  taskbar_->SetProgressValue(GetHWND(), value, 100);
}

void SetupForm::HandleTimer(UINT, WPARAM timer_id, LPARAM) {
  // Only the carousel timer is handled; other timer ids are ignored.
  if (timer_id != kCarouselTimer) return;
  if (++carousel_index_ > 3) carousel_index_ = 1;
  ShowSlide(carousel_index_);
}

void SetupForm::ShowSlide(int index) {
  if (index < 1 || index > 3) return;
  if (label_carousel_) label_carousel_->SetText(slogans_[index - 1]);
  // Slide 2, for example, uses "bkimage/2.jpg".
  if (download_bk_) download_bk_->SetBkImage(base::FormatText(L"bkimage/%d.jpg", index));
}

void SetupForm::OnDownloadFinished(bool success) {
  if (success) {
    QLOG_APP(L"------- download success -------");
    // The elapsed time is bucketed for analytics; with no downloader it counts as 0 seconds.
    const double seconds = downloader_ ? downloader_->GetElapsedSeconds() : 0;
    analytics_.SendEvent("Install_Time", DownloadTimeBucket(seconds));
    StartInstallation();
    return;
  }
  QLOG_APP(L"------- download failed -------");
  SetTaskbarProgress(TBPF_ERROR, 100);
  // Without a connection the box offers a retry; any other answer goes back home.
  if (!IsInternetConnected()) {
    if (ShowBox(Text(L"STRID_BOX_NETWORK_ERROR"), kNetworkBoxFlags) == IDRETRY) RetryDownload();
    else ReturnHome();
  } else {
    AskAfterError([this] { RetryDownload(); });
  }
  // Runs after the box has closed and the answer has been acted on, so the error state shows only
  // while the box is open.
  SetTaskbarProgress(TBPF_NORMAL, 0);
}

void SetupForm::AskAfterError(const std::function<void()>& retry) {
  // Retry runs the caller's action, Ignore sends the user to the browser, and any other answer
  // returns to the home page.
  switch (ShowBox(Text(L"STRID_BOX_UNKOWN_ERROR"), kErrorBoxFlags)) {
    case IDRETRY:
      retry();
      break;
    case IDIGNORE:
      GiveUpToBrowser();
      break;
    default:
      ReturnHome();
      break;
  }
}

void SetupForm::StartInstallation() {
  InstallTask task;
  task.notify_window = GetHWND();
  task.installer_file = downloader_ ? downloader_->GetDownloadFilePath() : std::wstring();
  task.install_folder = settings_.GetInstallPath();
  task.password = settings_.GetInstallerPassword();
  task.product_exe = settings_.GetProductExePath();
  task.language_cache_file = settings_.GetCacheFilePath(L"language");
  task.language_key = languages_.GetCurrentLanguage();
  // With no checkbox in the skin the default viewer is set.
  task.default_viewer = checkbox_default_ ? checkbox_default_->IsSelected() : true;
  // A thread that cannot start gives the same finished message as a failed installation, so both
  // go through OnInstallFinished.
  if (!StartInstallThread(task)) ::PostMessageW(GetHWND(), WM_INSTALL_FINISHED, kInstallerNotStarted, 0);
}

void SetupForm::OnInstallFinished(InstallOutcome outcome) {
  if (outcome != kInstallSucceeded) {
    QLOG_ERR(L"------- install failed:{0} -------") << static_cast<int>(outcome);
    SetTaskbarProgress(TBPF_ERROR, 100);
    AskAfterError([this] {
      // A kept installer runs again; one already used is fetched anew.
      if (downloader_ && PathExists(downloader_->GetDownloadFilePath(), false)) StartInstallation();
      else RetryDownload();
    });
    SetTaskbarProgress(TBPF_NORMAL, 0);
    return;
  }
  analytics_.SendEvent("Install_End", "");
  report_.Send("install", "end");
  if (closebtn_) closebtn_->SetVisibleWithFade(true);
  // On the end page close is shown and minimise is hidden; Close on that page quits without a box.
  if (minbtn_) minbtn_->SetVisibleWithFade(false);
  if (switch_) switch_->SelectItem(kEndPage);
  SetTaskbarProgress(TBPF_NORMAL, 0);
}

void SetupForm::ReturnHome() {
  if (closebtn_) closebtn_->SetVisibleWithFade(true);
  if (minbtn_) minbtn_->SetVisibleWithFade(true);
  if (checkbox_text_) checkbox_text_->SetSelected(false, false);
  if (checkbox_icon_) checkbox_icon_->SetSelected(false, false);
  // Both options are cleared; OnInstallClick had already hidden the custom box and reset the
  // switch's height.
  if (switch_) switch_->SelectItem(kHomePage);
}

void SetupForm::GiveUpToBrowser() {
  // Opens the download URL, shows the end page, and ends the message loop without going through
  // WM_CLOSE.
  OpenUrl(settings_.GetDownloadUrl());
  if (closebtn_) closebtn_->SetVisibleWithFade(true);
  if (minbtn_) minbtn_->SetVisibleWithFade(false);
  if (switch_) switch_->SelectItem(kEndPage);
  ::PostQuitMessage(0);
}

void SetupForm::StartNow() {
  StartProductUnelevated(settings_.GetProductExePath(), L"");
  // Called from the end page, so Close quits at once without a quit box.
  Close(1);
}
