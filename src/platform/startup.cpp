// Start-up, main loop and shutdown.
#include "platform/startup.h"

#include <gdk/gdk.h>

#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>

#include "core/effects.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/resources.h"
#include "core/special_reals.h"
#include "core/trace_log.h"
#include "platform/app_hooks.h"
#include "platform/busy.h"
#include "platform/dialog_events.h"
#include "platform/event_loop.h"
#include "platform/event_script.h"
#include "platform/fonts.h"
#include "platform/graphics.h"
#include "platform/gtk_services.h"
#include "platform/host/gtk/gtk_file_chooser.h"
#include "platform/host/gtk/gtk_host.h"
#include "platform/host/headless/headless_host.h"
#include "platform/key_codes.h"
#include "platform/launch.h"
#include "platform/menu_model.h"
#include "platform/pane.h"
#include "platform/trace_destination.h"

namespace {
std::function<void(const char*)> observer;
bool traceSteps = false;

void step(const char* name) {
  if (traceSteps) oTrace("%s:at start", name);
  if (observer) observer(name);
}

// The host backend: headless when asked, else GTK on a display (X11 preferred).
bool installHost(const oLaunchOptions& o, int* argc, char*** argv) {
  if (o.headless) {
    oSetHost(std::make_unique<oHeadlessHost>());
    // The calendar clock follows the virtual ticks, so that what waits for it (the pauses of
    // the guided examples) takes no real time.
    const time_t start = time(nullptr);
    oEffects().now = [start] { return start + static_cast<time_t>(oHost().tickCount() / 60); };
    return true;
  }
  if (!std::getenv("GDK_BACKEND")) gdk_set_allowed_backends("x11,*");
  if (!oGtkHost::available(argc, argv)) return false;
  oSetHost(std::make_unique<oGtkHost>());
  oInstallGtkServices();
  oInstallGtkFileChooser();
  // A chooser replaces the start-up splash, as a dialog does: the toolkit's chooser runs a loop
  // of its own in which no window of the program draws, so the splash, which goes when the first
  // window draws, would stay above the chooser for as long as it is open.
  oEffects().fileChooser = [chooser = oEffects().fileChooser](const oFileChooserRequest& request,
                                                              std::string& folder, std::string& name) {
    mDisposeSplash();
    return chooser(request, folder, name);
  };
  return true;
}

// Whatever start-up made that outlives a failed or finished run in this process.
void tearDown() {
  oSetEventFeeder(nullptr);
  if (oDesktop) oFreeWindows();
  mResetWindowEvents();
  mUnregisterInstance();
}

void freeEngine() {
  if (oApp().freeEngine) oApp().freeEngine();
}

void installEffects() {
  oEffects().beep = [](int16_t) { oHost().beep(); };
  oEffects().breath = [] { mTakeABreath(); };
  oGraphics().breath = [] { oTakeABreath(); };
  oEffects().launchWaiting = mFilesWaiting;
  mInstallDialogEngineHooks();
}

// Whether the launch shows the splash: a plain launch does, until the Open dialog replaces it;
// a print launch does while it prints.
bool showsSplash(const oLaunchOptions& launch) { return launch.files.empty() || launch.print; }

// Phase 1: the host, the resources, graphics, mathematics and menus. fontConfiguration, when
// valid, is the reading of the font configuration started beside it: the fonts wait for it.
int16_t phaseOne(const oLaunchOptions& launch, int* argc, char*** argv, std::future<void>* fontConfiguration = nullptr) {
  return oCatchError([&] {
    step("mInitMacEnvironment");
    if (!installHost(launch, argc, argv)) oError(13089);
    installEffects();
    oResetEventLoop();
    oResetBusyState();
    mInitRotatingCursor();
    oAppResources().Clear();
    mInitResources();
    step("mInitErrors");
    mInitErrors();
    // The splash needs only the resources: it shows first, and the window manager maps it while
    // the rest of the start-up works. A launch that opens notebooks shows none: their windows
    // open as soon as start-up is done and the splash would only flash before them, while
    // making and mapping a window of its own and laying out its text delayed them.
    step("mShowSplash");
    if (showsSplash(launch)) mShowSplash();
    if (fontConfiguration && fontConfiguration->valid()) fontConfiguration->get();
    step("mInitGraphics");
    mInitGraphics();
    step("mInitMath");
    mInitMath();
    step("genInitRes");
    oTakeABreath();
    oAppMenus().Clear();
    oAppMenus().Load(oAppResources());
    if (oApp().initMenus) oApp().initMenus();
    if (oApp().initDialogs) oApp().initDialogs();
    oTakeABreath();
    mSettleSplash();
  });
}

// Phase 2: the engine, the notebook layer, the quit signals and the launch requests (none
// without a launch).
int16_t phaseTwo(const oLaunchOptions* launch) {
  return oCatchError([&] {
    KeepRunning = 1;
    // The engine before the notebook layer's start: opening notebooks reads, simplifies and
    // lays out expressions.
    step("InitEngine");
    if (oApp().initEngine) oApp().initEngine();
    step("oStart");
    oStart();
    step("mInitAppleEvents");  // the launch requests
    mInstallQuitSignals();
    if (launch) mPostLaunchRequests(*launch);
    step("mInitHelpMenu");
    mHelpMenuBareItems = 0;
    step("oGotEnoughMem");
    if (!oGotEnoughMem()) oError(kErrMemFull);
  });
}
}  // namespace

void oSetStartupObserver(std::function<void(const char*)> o) { observer = std::move(o); }

int32_t oRunProgram(int argc, char** argv) {
  step("mOpenParams");
  const oLaunchOptions options = mOpenParams(argc, argv);
  if (!options.error.empty()) {
    std::fprintf(stderr, "quantora: %s\n", options.error.c_str());
    return 2;
  }
  if (options.help) {
    std::printf(
        "Usage: quantora [OPTION]... [NOTEBOOK]...\n"
        "Opens the notebooks given, or offers to open one.\n\n"
        "  --print         print the notebooks given, then quit\n"
        "  --trace         write the trace on standard error, not in the trace log\n"
        "  --headless      run without a display\n"
        "  --script FILE   run headless on the event script FILE\n"
        "  --help          show this help and quit\n"
        "  --version       show the version and quit\n"
        "  --              the arguments that follow are notebooks, even those\n"
        "                  whose names start with a dash\n");
    return 0;
  }
  traceSteps = options.trace || !options.script.empty();
  oSetKeyTableDump(options.trace);
  // A script is read whole before anything runs: a bad line ends the run here.
  std::unique_ptr<oEventScript> script;
  if (!options.script.empty()) {
    script = std::make_unique<oEventScript>();
    std::string error;
    if (!script->Load(options.script, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 2;
    }
    oEventScript::CaptureTrace();
  }
  oLaunchOptions launch = options;
  // Scripts drive the headless host unless asked to drive the GTK one; a scripted run is never
  // handed to a running instance.
  if (script && !launch.gtk) launch.headless = true;
  if (!launch.headless && !script && mRegisterInstance(launch)) return 0;
  // The trace of a run goes to the trace log, or to the terminal when asked for: a plain start
  // keeps the terminal quiet. A script's run keeps the trace it captured.
  // The run's own trace destination is closed on every way out of the run.
  struct TraceScope {
    bool opened = false;
    ~TraceScope() {
      if (opened) oResetTraceLog();
    }
  } traceScope;
  if (!script && !options.version) traceScope.opened = mOpenTraceDestination(options.trace);
  for (const std::string& option : options.unknown) oTrace("unknown option: %s", option.c_str());

  step("mInitMemory");
  mInitMemory();
  if (options.version) {
    // The version is the resources' own, as the About box shows it.
    const int16_t err = oCatchError([] {
      oAppResources().Clear();
      mInitResources();
      mInitErrors();
    });
    std::printf("%s\n", err == 0 ? oProductVersion.c_str() : "Quantora");
    return 0;
  }
  // Reading fontconfig's files and caches is a good part of start-up and needs nothing of the
  // program: it runs on a thread of its own while the toolkit starts (the larger part: opening
  // the display, reading the theme) and the resources are read, which touch no fonts.
  std::future<void> fontConfiguration = std::async(std::launch::async, oLoadFontConfiguration);
  // Phase 1: any error is fatal.
  int16_t code = phaseOne(launch, &argc, &argv, &fontConfiguration);
  if (code == 13089) {
    // No display: the message goes where a user can see it without one. The host failed before
    // the resources that hold its text were read, so they are read now.
    oCatchError([] { mInitResources(); });
    const char* text = oErrorString(code);
    std::fprintf(stderr, "quantora: %s (%d)\n", text ? text : "", code);
    tearDown();
    return 1;
  }
  if (code != 0) {
    std::fprintf(stderr, "quantora: start-up failed with error %d\n", code);
    tearDown();
    return 1;
  }
  if (script) {
    script->Install();
    // A --print launch prints before the first line runs: the script's opening answers are
    // there for its print dialog.
    if (launch.print) script->RunLeadingAnswers();
  }
  // Phase 2: an error is shown, then the program exits.
  code = phaseTwo(&launch);
  if (code != 0) {
    oErrorDialog(code);
    oDropError();
    freeEngine();
    tearDown();
    return 1;
  }
  mUseStartWindow = 1;
  if (traceSteps) oTrace("loop:at start");
  mRunLoop();
  // Shutdown: an error here is shown and the rest of the teardown is skipped, except giving
  // back the engine, which the notebook layer's end no longer uses.
  code = oCatchError([] { oEnd(); });
  freeEngine();
  if (code == 0) code = oCatchError([] { mExitMem(); });
  if (code != 0) oErrorDialog(code);
  tearDown();
  mExitError();
  return script ? script->exitCode() : 0;
}

int16_t oStartHeadless() {
  oLaunchOptions launch;
  launch.headless = true;
  mInitMemory();
  int argc = 0;
  char** argv = nullptr;
  int16_t code = phaseOne(launch, &argc, &argv);
  if (code == 0) code = phaseTwo(nullptr);
  return code;
}
