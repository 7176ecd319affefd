// The real GTK dialog, driven from a GTK timeout inside its own loop: what it shows for the
// stored settings, what "Run!" saves, and that the ways of cancelling save nothing. Needs a
// display (CTest gives it one through xvfb-run when installed); without one the tests skip.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/settings.h"
#include "tests/app/stdout_capture.h"

namespace fs = std::filesystem;

namespace {

// Depth-first search by widget name that tests the root before its children. The list from GTK is
// a fresh copy and is freed here, but the widgets in it stay owned by their container.
GtkWidget* Find(GtkWidget* root, const char* name) {
  if (std::strcmp(gtk_widget_get_name(root), name) == 0) return root;
  if (!GTK_IS_CONTAINER(root)) return nullptr;
  GtkWidget* found = nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(root));
  for (GList* c = children; c && !found; c = c->next)
    found = Find(static_cast<GtkWidget*>(c->data), name);
  g_list_free(children);
  return found;
}

// Widgets are found by the name "control" plus the id, so 1000 is "control1000". A missing one is
// recorded as a failure and still returned as null, because a gtest ASSERT cannot be used in a
// function that returns a value.
GtkWidget* Control(GtkWidget* window, int id) {
  GtkWidget* w = Find(window, ("control" + std::to_string(id)).c_str());
  EXPECT_NE(w, nullptr) << "no control " << id;
  return w;
}

// GTK returns a newly allocated string, or null when nothing is selected, which becomes an empty
// string here.
std::string ActiveText(GtkWidget* list) {
  char* text = gtk_combo_box_text_get_active_text(GTK_COMBO_BOX_TEXT(list));
  std::string s = text ? text : "";
  g_free(text);
  return s;
}

std::vector<std::string> Entries(GtkWidget* list) {
  std::vector<std::string> entries;
  GtkTreeModel* model = gtk_combo_box_get_model(GTK_COMBO_BOX(list));
  GtkTreeIter it;
  for (bool ok = gtk_tree_model_get_iter_first(model, &it); ok;
       ok = gtk_tree_model_iter_next(model, &it)) {
    char* text = nullptr;
    // Reads column 0 as a copy that must be freed; the -1 ends the variable argument list.
    gtk_tree_model_get(model, &it, 0, &text, -1);
    entries.push_back(text ? text : "");
    g_free(text);
  }
  return entries;
}

bool Checked(GtkWidget* window, int id) {
  return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(Control(window, id)));
}

// Flips whatever state the box is in, so the result depends on the stored settings. Setting the
// active state emits the toggled signal, so handlers run as they would for a click.
void Toggle(GtkWidget* window, int id) {
  GtkToggleButton* box = GTK_TOGGLE_BUTTON(Control(window, id));
  gtk_toggle_button_set_active(box, !gtk_toggle_button_get_active(box));
}

std::string GammaText(GtkWidget* window) {
  return gtk_label_get_text(GTK_LABEL(Control(window, 1008)));
}

double GammaValue(GtkWidget* window) { return gtk_range_get_value(GTK_RANGE(Control(window, 1007))); }

// What the user's hand does to the bar: GTK asks the range, the range's handler answers.
void ScrollBar(GtkWidget* window, GtkScrollType scroll, double value) {
  // The signal is emitted directly because gtk_range_set_value would change the value without
  // asking the "change-value" handler, and that handler's decision is what the tests check. The
  // returned flag is needed by the call but not used.
  gboolean handled = FALSE;
  g_signal_emit_by_name(Control(window, 1007), "change-value", scroll, value, &handled);
}

void PressEscape(GtkWidget* window) {
  GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
  // gdk_event_free drops a reference on the event's window, so one is taken here; without it the
  // dialog's window would lose a reference it still needs.
  event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window)));
  event->key.keyval = GDK_KEY_Escape;
  // GTK expects input events to carry a device, so the synthetic key press is given the seat's
  // keyboard.
  gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(
                                  gtk_widget_get_display(window))));
  gtk_widget_event(window, event);
  gdk_event_free(event);
}

using UserActions = std::function<void(GtkWidget* window)>;

// Shared between RunDialog and the timeout: act is what to do with the dialog, and acted tells
// afterwards whether the dialog ever appeared.
struct Driver {
  UserActions act;
  bool acted = false;
};

// Runs as a GTK timeout inside the dialog's own loop. While no mapped toplevel named
// "setup-dialog" exists it asks to be called again; once there is one it acts a single time and
// removes itself.
gboolean DriveDialog(gpointer data) {
  auto* driver = static_cast<Driver*>(data);
  GList* windows = gtk_window_list_toplevels();
  GtkWidget* dialog = nullptr;
  for (GList* w = windows; w; w = w->next)
    if (std::strcmp(gtk_widget_get_name(GTK_WIDGET(w->data)), "setup-dialog") == 0 &&
        gtk_widget_get_mapped(GTK_WIDGET(w->data)))
      dialog = GTK_WIDGET(w->data);
  g_list_free(windows);
  if (!dialog) return G_SOURCE_CONTINUE;
  // Set before acting, because the action usually ends the dialog. The widget is not touched after
  // act returns, since it may be gone by then.
  driver->acted = true;
  driver->act(dialog);
  return G_SOURCE_REMOVE;
}

class SetupDialogGtkTest : public testing::Test {
 protected:
  void SetUp() override {
    // Skipping in SetUp keeps the test body from running, but TearDown still runs; it sees an
    // empty root_ and deletes nothing.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
      GTEST_SKIP() << "no display (install xvfb to run this under xvfb-run)";
    // The process id and test name keep tests running in parallel out of each other's directories.
    // Whatever an earlier run left there is removed first, so each test starts with an empty
    // store.
    root_ = fs::temp_directory_path() /
            ("vae_setup_gtk_" + std::to_string(getpid()) + "_" +
             testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
    // Sends the settings store into the scratch directory, so the tests neither read nor overwrite
    // the user's own settings.
    setenv("XDG_CONFIG_HOME", root_.c_str(), 1);
    unsetenv("SDL_VIDEODRIVER");
    // A locale GTK would take from the environment, to see that it leaves the process's alone.
    setenv("LC_ALL", "C.UTF-8", 1);
  }
  void TearDown() override {
    if (!root_.empty()) fs::remove_all(root_);
  }

  // Raw text of the saved values. A store that was never written reads as an empty string.
  std::string ValuesOf() const {
    std::ifstream in(root_ / "vae-player/Software/Vetra/skyloom/.values");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Prepares a store: the defaults, then the change, then a save. The demo name must be set before
  // saving because it is part of the path that ValuesOf reads.
  static void Store(const std::function<void(Settings*)>& change) {
    Settings s;
    s.SetDefaults();
    std::snprintf(s.demoName, sizeof s.demoName, "skyloom");
    change(&s);
    s.SaveToRegistry();
  }

  // RunSetup with the dialog in the hands of `act`. False when the dialog never came up.
  bool RunDialog(Settings* settings, UserActions act) {
    // The driver lives on this stack frame and the timeout holds a bare pointer to it. That works
    // because RunSetup runs its loop before returning, and a timeout that never acted is removed
    // below. One that did act has already removed itself, and removing it again would make GLib
    // complain.
    Driver driver{std::move(act)};
    guint source = g_timeout_add(10, DriveDialog, &driver);
    settings->SetDefaults();
    BeginStdout();
    accepted_ = settings->RunSetup();
    out_ = EndStdout();
    if (!driver.acted) g_source_remove(source);
    return driver.acted;
  }

  fs::path root_;
  bool accepted_ = false;
  std::string out_;
};

TEST_F(SetupDialogGtkTest, FirstRunShowsTheDefaultsAndRunSavesThem) {
  Settings s;
  bool shown = RunDialog(&s, [](GtkWidget* w) {
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(w)), "Vetra: skyloom");
    EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(w)));
    EXPECT_EQ(Entries(Control(w, 1000)),
              (std::vector<std::string>{"1280x1024", "1024x768", "800x600", "640x480"}));
    EXPECT_EQ(ActiveText(Control(w, 1000)), "640x480");
    EXPECT_EQ(Entries(Control(w, 1003)),
              (std::vector<std::string>{"Perfect textures", "Only bump maps compressed",
                                        "All textures compressed"}));
    EXPECT_EQ(ActiveText(Control(w, 1003)), "All textures compressed");
    // Alternative mode is the one box that is greyed out; its saved value stays 0.
    struct {
      int id;
      const char* text;
      bool checked, enabled;
    } boxes[] = {{1001, "Fullscreen", true, true},
                 {1002, "Sound", true, true},
                 {1004, "Antialiasing", true, true},
                 {1005, "Alternative mode", false, false},
                 {1006, "Loop", false, true}};
    for (const auto& b : boxes) {
      SCOPED_TRACE(b.text);
      EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(Control(w, b.id))), b.text);
      EXPECT_EQ(Checked(w, b.id), b.checked);
      EXPECT_EQ(bool(gtk_widget_get_sensitive(Control(w, b.id))), b.enabled);
    }
    EXPECT_EQ(GammaText(w), "Gamma: 1.00");
    EXPECT_EQ(GammaValue(w), 100.0);
    EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(Control(w, 1))), "Run!");
    EXPECT_TRUE(gtk_widget_has_default(Control(w, 1)));
    EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(Control(w, 2))), "Quit");
    gtk_button_clicked(GTK_BUTTON(Control(w, 1)));
  });
  // The skip has to come after RunDialog, because a display variable can be set while the display
  // still cannot be opened.
  if (!shown) GTEST_SKIP() << "no display could be opened: " << out_;
  EXPECT_TRUE(accepted_);
  // rfind with position 0 can only match at the start, so this is a prefix check; more output may
  // follow.
  EXPECT_EQ(out_.rfind("Demo: skyloom\n HKEY_CURRENT_USER/Software/Vetra\n", 0), 0u) << out_;
  EXPECT_EQ(ValuesOf(),
            "Fullscreen=1\nSound=1\nAntialiase=1\nAltmode=0\nLoop=0\nXRes=640\nYRes=480\n"
            "TexDetail=2\nGamma=100\n");
  // Console lines print numbers with a '.', whatever the desktop's language.
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
}

TEST_F(SetupDialogGtkTest, RunSavesWhatTheControlsWereChangedTo) {
  // 1152x864 is not among the built-in resolutions, so the dialog lists it on top and every
  // built-in entry moves down by one. Index 2 below is therefore 1024x768, not 800x600.
  Store([](Settings* s) {
    s->xRes = 1152, s->yRes = 864;
    s->gamma = 1.5f;
    s->fullscreen = false;
  });
  Settings s;
  bool shown = RunDialog(&s, [](GtkWidget* w) {
    EXPECT_EQ(Entries(Control(w, 1000)),
              (std::vector<std::string>{"1152x864", "1280x1024", "1024x768", "800x600",
                                        "640x480"}));
    EXPECT_EQ(ActiveText(Control(w, 1000)), "1152x864");
    EXPECT_EQ(GammaText(w), "Gamma: 1.50");
    EXPECT_EQ(GammaValue(w), 150.0);
    EXPECT_FALSE(Checked(w, 1001));

    Toggle(w, 1001);
    Toggle(w, 1002);
    Toggle(w, 1006);
    gtk_combo_box_set_active(GTK_COMBO_BOX(Control(w, 1000)), 2);
    gtk_combo_box_set_active(GTK_COMBO_BOX(Control(w, 1003)), 0);
    // Arrows and keys do not move the bar; the thumb does.
    ScrollBar(w, GTK_SCROLL_STEP_FORWARD, 151);
    ScrollBar(w, GTK_SCROLL_PAGE_BACKWARD, 140);
    EXPECT_EQ(GammaValue(w), 150.0);
    EXPECT_EQ(GammaText(w), "Gamma: 1.50");
    // A jump is rounded to whole hundredths: 115.2 becomes 115, is shown as 1.15 and is saved as
    // Gamma=115.
    ScrollBar(w, GTK_SCROLL_JUMP, 115.2);
    EXPECT_EQ(GammaValue(w), 115.0);
    EXPECT_EQ(GammaText(w), "Gamma: 1.15");
    gtk_button_clicked(GTK_BUTTON(Control(w, 1)));
  });
  if (!shown) GTEST_SKIP() << "no display could be opened: " << out_;
  EXPECT_TRUE(accepted_);
  EXPECT_NE(out_.find("Sound is off.\nAntialiasing is on.\nFullscreen is on.\n"
                      "Alternative mode is off.\nResolution is 1024x768.\nTexture mode is 0.\n"
                      "Looping is on\n"),
            std::string::npos)
      << out_;
  EXPECT_EQ(ValuesOf(),
            "Fullscreen=1\nSound=0\nAntialiase=1\nAltmode=0\nLoop=1\nXRes=1024\nYRes=768\n"
            "TexDetail=0\nGamma=115\n");
  // Reads the store into a fresh record to show that the saved hundredths turn back into the gamma
  // that RunSetup left in s.
  Settings reloaded;
  reloaded.SetDefaults();
  std::snprintf(reloaded.demoName, sizeof reloaded.demoName, "skyloom");
  reloaded.LoadFromRegistry();
  EXPECT_FLOAT_EQ(reloaded.gamma, s.gamma);
  EXPECT_EQ(reloaded.xRes, s.xRes);
}

TEST_F(SetupDialogGtkTest, EveryWayOfCancellingKeepsTheStore) {
  struct {
    const char* name;
    UserActions cancel;
  } ways[] = {
      {"Quit", [](GtkWidget* w) { gtk_button_clicked(GTK_BUTTON(Control(w, 2))); }},
      {"close box", [](GtkWidget* w) { gtk_window_close(GTK_WINDOW(w)); }},
      {"Escape", [](GtkWidget* w) { PressEscape(w); }},
  };
  Store([](Settings* s) { s->xRes = 800, s->yRes = 600; });
  // Every round is compared with this one snapshot, so a way of cancelling that did save would be
  // caught in its own round.
  const std::string stored = ValuesOf();
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    Settings s;
    // Starting from the defaults with 800x600, this turns fullscreen off, looping on and gamma to
    // 2.0, so a save would certainly change the store.
    bool shown = RunDialog(&s, [&](GtkWidget* w) {
      Toggle(w, 1001);
      Toggle(w, 1006);
      ScrollBar(w, GTK_SCROLL_JUMP, 200);
      way.cancel(w);
    });
    if (!shown) GTEST_SKIP() << "no display could be opened: " << out_;
    EXPECT_FALSE(accepted_);
    // The whole output is compared, so a cancelled dialog must not print the list of settings that
    // follows "Run!".
    EXPECT_EQ(out_, "Demo: skyloom\nQuit by lamer.\n");
    // The controls still reach the record; only the store is left alone.
    EXPECT_FALSE(s.fullscreen);
    EXPECT_TRUE(s.loop);
    EXPECT_FLOAT_EQ(s.gamma, 2.0f);
    EXPECT_EQ(s.xRes, 800);
    EXPECT_EQ(ValuesOf(), stored);
  }
}

}  // namespace
