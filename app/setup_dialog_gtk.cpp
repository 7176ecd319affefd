#include "app/setup_dialog_gtk.h"

#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct DialogView {
  SetupDialogModel* model;
  GtkWidget* gammaText;
  GtkAdjustment* gamma;
  bool ended;
  int result;
};

// Dialog units as the original platform derives them from the dialog's font: a quarter of the
// average width of the letters, an eighth of the line height.
struct BaseUnits {
  int x, y;
};

BaseUnits MeasureBaseUnits(GtkWidget* window) {
  PangoLayout* layout = gtk_widget_create_pango_layout(
      window, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  int width = 0, height = 0;
  pango_layout_get_pixel_size(layout, &width, &height);
  g_object_unref(layout);
  return {(width / 26 + 1) / 2, height};
}

int ToPixelsX(int units, BaseUnits base) { return units * base.x / 4; }
int ToPixelsY(int units, BaseUnits base) { return units * base.y / 8; }

void Command(DialogView* view, int id) {
  if (!view->ended) view->ended = SetupDialogCommand(id, &view->result);
}

void OnButtonClicked(GtkButton* button, gpointer data) {
  Command(static_cast<DialogView*>(data),
          GPOINTER_TO_INT(g_object_get_data(G_OBJECT(button), "control-id")));
}

// The close box and Escape cancel, and cancelling carries the id of "Quit".
gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data) {
  Command(static_cast<DialogView*>(data), kSetupQuit);
  return TRUE;
}

gboolean OnKeyPress(GtkWidget*, GdkEventKey* event, gpointer data) {
  if (event->keyval != GDK_KEY_Escape) return FALSE;
  Command(static_cast<DialogView*>(data), kSetupQuit);
  return TRUE;
}

bool* CheckField(SetupDialogModel* model, int id) {
  switch (id) {
    case kSetupFullscreen: return &model->fullscreen;
    case kSetupSound: return &model->sound;
    case kSetupAntialiasing: return &model->antialiasing;
    case kSetupAltmode: return &model->altmode;
    case kSetupLoop: return &model->loop;
  }
  return nullptr;
}

void OnToggled(GtkToggleButton* box, gpointer data) {
  auto* view = static_cast<DialogView*>(data);
  int id = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(box), "control-id"));
  if (bool* field = CheckField(view->model, id)) *field = gtk_toggle_button_get_active(box);
}

void OnListChanged(GtkComboBox* list, gpointer data) {
  auto* view = static_cast<DialogView*>(data);
  int id = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(list), "control-id"));
  int selection = gtk_combo_box_get_active(list);
  if (id == kSetupResolution)
    view->model->resolutionSelection = selection;
  else
    view->model->textureSelection = selection;
}

// The model decides whether the bar moves; the handler then puts the slider where the model
// says and stops GTK from moving it by itself.
gboolean OnGammaChange(GtkRange*, GtkScrollType scroll, gdouble value, gpointer data) {
  auto* view = static_cast<DialogView*>(data);
  GammaScroll request = scroll == GTK_SCROLL_JUMP ? GammaScroll::ThumbPosition : GammaScroll::Other;
  ScrollGamma(view->model, request, int(value + 0.5));
  gtk_adjustment_set_value(view->gamma, view->model->gammaPosition);
  gtk_label_set_text(GTK_LABEL(view->gammaText), view->model->gammaText);
  return TRUE;
}

void Tag(GtkWidget* widget, int id) {
  g_object_set_data(G_OBJECT(widget), "control-id", GINT_TO_POINTER(id));
  if (id == kSetupNoId) return;
  char name[32];
  std::snprintf(name, sizeof name, "control%d", id);
  gtk_widget_set_name(widget, name);
}

GtkWidget* MakeList(DialogView* view, int id) {
  GtkWidget* list = gtk_combo_box_text_new();
  const SetupDialogModel& m = *view->model;
  if (id == kSetupResolution) {
    for (int i = 0; i < m.resolutionCount; ++i)
      gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(list), m.resolutionTexts[i]);
    gtk_combo_box_set_active(GTK_COMBO_BOX(list), m.resolutionSelection);
  } else {
    for (const char* text : kTextureQualityTexts)
      gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(list), text);
    gtk_combo_box_set_active(GTK_COMBO_BOX(list), m.textureSelection);
  }
  g_signal_connect(list, "changed", G_CALLBACK(OnListChanged), view);
  return list;
}

GtkWidget* MakeControl(DialogView* view, const SetupControl& c, GtkWidget* window) {
  GtkWidget* widget = nullptr;
  switch (c.kind) {
    case SetupControlKind::DefaultButton:
    case SetupControlKind::Button:
      widget = gtk_button_new_with_label(c.text);
      g_signal_connect(widget, "clicked", G_CALLBACK(OnButtonClicked), view);
      if (c.kind == SetupControlKind::DefaultButton) {
        gtk_widget_set_can_default(widget, TRUE);
        gtk_window_set_default(GTK_WINDOW(window), widget);
      }
      break;
    case SetupControlKind::DropDownList:
      widget = MakeList(view, c.id);
      break;
    case SetupControlKind::Label:
      widget = gtk_label_new(c.id == kSetupGammaText ? view->model->gammaText : c.text);
      gtk_label_set_xalign(GTK_LABEL(widget), 0.0f);
      if (c.id == kSetupGammaText) view->gammaText = widget;
      break;
    case SetupControlKind::CheckBox:
      widget = gtk_check_button_new_with_label(c.text);
      gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(widget), *CheckField(view->model, c.id));
      g_signal_connect(widget, "toggled", G_CALLBACK(OnToggled), view);
      break;
    case SetupControlKind::ScrollBar:
      view->gamma = gtk_adjustment_new(view->model->gammaPosition, kGammaPositionMin,
                                       kGammaPositionMax, 1, 10, 0);
      widget = gtk_scrollbar_new(GTK_ORIENTATION_HORIZONTAL, view->gamma);
      g_signal_connect(widget, "change-value", G_CALLBACK(OnGammaChange), view);
      break;
  }
  gtk_widget_set_sensitive(widget, c.enabled);
  Tag(widget, c.id);
  return widget;
}

// The theme's padding is made for larger layouts than a resource laid out in dialog units;
// trimmed here, and only inside this dialog, the controls fit the places the resource gives them.
void TrimPadding() {
  static bool done = false;
  if (done) return;
  done = true;
  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(css,
                                  "#setup-dialog button { min-height: 0; padding-top: 2px; "
                                  "padding-bottom: 2px; }",
                                  -1, nullptr);
  gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);
}

bool HeadlessRunAsked() {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

bool OpenGtk() {
  static int state = 0;  // 1 open, -1 no display
  if (state == 0) {
    gtk_disable_setlocale();
    state = gtk_init_check(nullptr, nullptr) ? 1 : -1;
  }
  return state > 0;
}

}  // namespace

bool ShowSetupDialog(SetupDialogModel* dialog, int* result) {
  if (HeadlessRunAsked() || !OpenGtk()) return false;
  TrimPadding();

  DialogView view{dialog, nullptr, nullptr, false, 0};
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_set_name(window, "setup-dialog");
  gtk_window_set_title(GTK_WINDOW(window), dialog->caption);
  gtk_window_set_modal(GTK_WINDOW(window), TRUE);
  gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
  gtk_window_set_type_hint(GTK_WINDOW(window), GDK_WINDOW_TYPE_HINT_DIALOG);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  g_signal_connect(window, "delete-event", G_CALLBACK(OnDelete), &view);
  g_signal_connect(window, "key-press-event", G_CALLBACK(OnKeyPress), &view);

  BaseUnits base = MeasureBaseUnits(window);
  GtkWidget* fixed = gtk_fixed_new();
  gtk_widget_set_size_request(fixed, ToPixelsX(kSetupDialogWidth, base),
                              ToPixelsY(kSetupDialogHeight, base));
  GList* tabOrder = nullptr;
  for (const SetupControl& c : kSetupDialogControls) {
    GtkWidget* widget = MakeControl(&view, c, window);
    // A drop-down's height in the resource includes its open list; closed it takes the
    // height its text needs.
    int height = c.kind == SetupControlKind::DropDownList ? -1 : ToPixelsY(c.height, base);
    gtk_widget_set_size_request(widget, ToPixelsX(c.width, base), height);
    // A drop-down is as wide as its longest entry; the dialog grows with it and keeps the
    // resource's space to the right.
    if (c.kind == SetupControlKind::DropDownList)
      gtk_widget_set_margin_end(widget, ToPixelsX(kSetupDialogWidth - c.x - c.width, base));
    gtk_fixed_put(GTK_FIXED(fixed), widget, ToPixelsX(c.x, base), ToPixelsY(c.y, base));
    tabOrder = g_list_append(tabOrder, widget);
  }
  // GTK would order the tab stops by place; the resource orders them by its table.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gtk_container_set_focus_chain(GTK_CONTAINER(fixed), tabOrder);
  G_GNUC_END_IGNORE_DEPRECATIONS
  GtkWidget* first = static_cast<GtkWidget*>(tabOrder->data);
  g_list_free(tabOrder);
  gtk_container_add(GTK_CONTAINER(window), fixed);

  gtk_widget_show_all(window);
  gtk_widget_grab_focus(first);
  while (!view.ended) gtk_main_iteration();
  gtk_widget_destroy(window);
  // Let the window leave the screen before the demo's own window takes it.
  while (gtk_events_pending()) gtk_main_iteration();
  *result = view.result;
  return true;
}
