// The align container: children laid out like the framework's controls.
#include "platform/gtk/GtkInternal.h"
#include "platform/ui/Controls.h"

#include <algorithm>
#include <vector>

namespace {

using Norvane::Platform::Ui::TAlign;
using Norvane::Platform::Ui::TControl;

struct NorvaneAlignBox {
    GtkContainer Parent;
    GList* Children;
    gboolean HasBackground;
    GdkRGBA Background;
};

struct NorvaneAlignBoxClass {
    GtkContainerClass ParentClass;
};

GType norvane_align_box_get_type();
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wold-style-cast"
G_DEFINE_TYPE(NorvaneAlignBox, norvane_align_box, GTK_TYPE_CONTAINER)
#pragma GCC diagnostic pop

NorvaneAlignBox* Self(gpointer Widget) {
    return reinterpret_cast<NorvaneAlignBox*>(Widget);
}

TControl* ControlOf(GtkWidget* Child) {
    return static_cast<TControl*>(g_object_get_data(G_OBJECT(Child), Norvane::Platform::Ui::Gtk::ControlKey));
}

// Floating children (docked controls that lie over the others) draw in a
// window of their own, above their siblings' windows: a sibling with a native
// window (a browser engine's view) would otherwise cover them. The box makes
// that window when it is realized, or when such a child comes in later.
constexpr const char* FloatWindowKey = "norvane-float-window";

bool Floats(GtkWidget* Child) {
    TControl* control = ControlOf(Child);
    return control && control->Floating() && control->Align() != TAlign::alNone &&
           control->Align() != TAlign::alClient;
}

GdkWindow* FloatWindowOf(GtkWidget* Child) {
    return static_cast<GdkWindow*>(g_object_get_data(G_OBJECT(Child), FloatWindowKey));
}

void MakeFloatWindow(GtkWidget* Box, GtkWidget* Child) {
    // A child drawn in the box's window already stays there (it floats in
    // place, under any native sibling).
    if (!gtk_widget_get_realized(Box) || gtk_widget_get_realized(Child) || FloatWindowOf(Child) ||
        !Floats(Child))
        return;
    GdkWindowAttr attributes{};
    attributes.window_type = GDK_WINDOW_CHILD;
    attributes.wclass = GDK_INPUT_OUTPUT;
    attributes.width = 1;
    attributes.height = 1;
    attributes.visual = gtk_widget_get_visual(Box);
    attributes.event_mask = gtk_widget_get_events(Box) | GDK_EXPOSURE_MASK;
    GdkWindow* window = gdk_window_new(gtk_widget_get_window(Box), &attributes, GDK_WA_VISUAL);
    gtk_widget_register_window(Box, window);
    gtk_widget_set_parent_window(Child, window);
    g_object_set_data(G_OBJECT(Child), FloatWindowKey, window);
}

void DropFloatWindow(GtkWidget* Box, GtkWidget* Child) {
    GdkWindow* window = FloatWindowOf(Child);
    if (!window)
        return;
    g_object_set_data(G_OBJECT(Child), FloatWindowKey, nullptr);
    if (gtk_widget_get_realized(Child))
        gtk_widget_unrealize(Child);
    gtk_widget_set_parent_window(Child, nullptr);
    gtk_widget_unregister_window(Box, window);
    gdk_window_destroy(window);
}

void AlignBoxAdd(GtkContainer* Container, GtkWidget* Child) {
    auto* self = Self(Container);
    self->Children = g_list_append(self->Children, Child);
    gtk_widget_set_parent(Child, GTK_WIDGET(Container));
    MakeFloatWindow(GTK_WIDGET(Container), Child);
}

void AlignBoxRemove(GtkContainer* Container, GtkWidget* Child) {
    auto* self = Self(Container);
    GList* link = g_list_find(self->Children, Child);
    if (!link)
        return;
    bool wasVisible = gtk_widget_get_visible(Child);
    DropFloatWindow(GTK_WIDGET(Container), Child);
    gtk_widget_unparent(Child);
    self->Children = g_list_delete_link(self->Children, link);
    if (wasVisible && gtk_widget_get_visible(GTK_WIDGET(Container)))
        gtk_widget_queue_resize(GTK_WIDGET(Container));
}

void AlignBoxForall(GtkContainer* Container, gboolean /*IncludeInternals*/, GtkCallback Callback,
                    gpointer Data) {
    // The callback may remove the child: walk a copy.
    GList* copy = g_list_copy(Self(Container)->Children);
    for (GList* l = copy; l; l = l->next)
        Callback(GTK_WIDGET(l->data), Data);
    g_list_free(copy);
}

GType AlignBoxChildType(GtkContainer*) {
    return GTK_TYPE_WIDGET;
}

// Natural size: the bounding box of the absolutely placed children and the
// sum of the docked ones.
void Measure(GtkWidget* Widget, bool Horizontal, gint* Minimum, gint* Natural) {
    int extent = 0;
    int docked = 0;
    for (GList* l = Self(Widget)->Children; l; l = l->next) {
        auto* child = GTK_WIDGET(l->data);
        if (!gtk_widget_get_visible(child))
            continue;
        TControl* control = ControlOf(child);
        if (!control || Floats(child))
            continue;
        switch (control->Align()) {
        case TAlign::alNone:
            extent = std::max(extent, Horizontal ? control->Left() + control->Width()
                                                 : control->Top() + control->Height());
            break;
        case TAlign::alTop:
        case TAlign::alBottom:
            if (!Horizontal)
                docked += control->Height();
            break;
        case TAlign::alLeft:
        case TAlign::alRight:
            if (Horizontal)
                docked += control->Width();
            break;
        case TAlign::alClient:
            break;
        }
    }
    *Minimum = 0;
    *Natural = std::max(extent, docked);
}

void AlignBoxPreferredWidth(GtkWidget* Widget, gint* Minimum, gint* Natural) {
    Measure(Widget, true, Minimum, Natural);
}
void AlignBoxPreferredHeight(GtkWidget* Widget, gint* Minimum, gint* Natural) {
    Measure(Widget, false, Minimum, Natural);
}

void Place(GtkWidget* Child, GdkRectangle Rect) {
    GtkRequisition minimum;
    gtk_widget_get_preferred_size(Child, &minimum, nullptr);
    // Widgets styled without borders (thin bars) take the size asked for.
    if (!gtk_style_context_has_class(gtk_widget_get_style_context(Child), "norvane-thin")) {
        Rect.width = std::max(Rect.width, minimum.width);
        Rect.height = std::max(Rect.height, minimum.height);
    }
    gtk_widget_size_allocate(Child, &Rect);
}

void AlignBoxSizeAllocate(GtkWidget* Widget, GtkAllocation* Allocation) {
    gtk_widget_set_allocation(Widget, Allocation);
    const GtkAllocation whole = *Allocation;
    GdkRectangle rest = whole;
    std::vector<GtkWidget*> children;
    for (GList* l = Self(Widget)->Children; l; l = l->next)
        children.push_back(GTK_WIDGET(l->data));

    struct TPlaced {
        GtkWidget* Child;
        TControl* Control; // null for native content
        GdkRectangle Rect;
    };
    std::vector<TPlaced> placed;
    std::vector<TPlaced> floating;
    auto dock = [&](TAlign align, bool floats) {
        for (GtkWidget* child : children) {
            TControl* control = ControlOf(child);
            if (!control || control->Align() != align || Floats(child) != floats)
                continue;
            if (!gtk_widget_get_visible(child)) {
                if (GdkWindow* window = FloatWindowOf(child))
                    gdk_window_hide(window);
                continue;
            }
            const GdkRectangle room = rest; // a floating control leaves it as it is
            GdkRectangle r = rest;
            switch (align) {
            case TAlign::alTop:
                r.height = std::min(control->Height(), rest.height);
                rest.y += r.height;
                rest.height -= r.height;
                break;
            case TAlign::alBottom:
                r.height = std::min(control->Height(), rest.height);
                r.y = rest.y + rest.height - r.height;
                rest.height -= r.height;
                break;
            case TAlign::alLeft:
                r.width = std::min(control->Width(), rest.width);
                rest.x += r.width;
                rest.width -= r.width;
                break;
            case TAlign::alRight:
                r.width = std::min(control->Width(), rest.width);
                r.x = rest.x + rest.width - r.width;
                rest.width -= r.width;
                break;
            default:
                break;
            }
            if (floats) {
                rest = room;
                floating.push_back({child, control, r});
            } else {
                placed.push_back({child, control, r});
            }
        }
    };
    for (bool floats : {false, true}) {
        dock(TAlign::alTop, floats);
        dock(TAlign::alBottom, floats);
        dock(TAlign::alLeft, floats);
        dock(TAlign::alRight, floats);
    }
    for (GtkWidget* child : children) {
        if (!gtk_widget_get_visible(child))
            continue;
        TControl* control = ControlOf(child);
        if (!control) {
            placed.push_back({child, nullptr, whole}); // native content: the whole area
            continue;
        }
        if (control->Align() == TAlign::alClient) {
            placed.push_back({child, control, rest});
        } else if (control->Align() == TAlign::alNone) {
            GdkRectangle r{whole.x + control->Left(), whole.y + control->Top(), std::max(control->Width(), 1),
                           std::max(control->Height(), 1)};
            Place(child, r);
        }
    }
    // The controls learn their new bounds before their widgets are allocated:
    // a control that places content of its own on a resize (the browser
    // control sets the view's bounds) then has it placed in this same pass; a
    // resize queued from inside an allocation would wait for the next one.
    for (auto& p : placed)
        if (p.Control)
            p.Control->UpdateBoundsFromLayout(p.Rect.x - whole.x, p.Rect.y - whole.y, p.Rect.width,
                                              p.Rect.height);
    for (auto& p : floating)
        p.Control->UpdateBoundsFromLayout(p.Rect.x - whole.x, p.Rect.y - whole.y, p.Rect.width,
                                          p.Rect.height);
    for (auto& p : placed)
        Place(p.Child, p.Rect);
    // The floating ones last, each in its window (placed where the child
    // goes, the child at its origin) raised above the others.
    for (auto& p : floating) {
        GdkWindow* window = FloatWindowOf(p.Child);
        if (!window) {
            Place(p.Child, p.Rect);
            continue;
        }
        gdk_window_move_resize(window, p.Rect.x, p.Rect.y, std::max(p.Rect.width, 1),
                               std::max(p.Rect.height, 1));
        if (gtk_widget_get_mapped(Widget) && gtk_widget_get_child_visible(p.Child)) {
            gdk_window_show(window);
            gdk_window_raise(window);
        }
        Place(p.Child, GdkRectangle{0, 0, p.Rect.width, p.Rect.height});
    }
}

void AlignBoxRealize(GtkWidget* Widget) {
    GTK_WIDGET_CLASS(norvane_align_box_parent_class)->realize(Widget);
    for (GList* l = Self(Widget)->Children; l; l = l->next)
        MakeFloatWindow(Widget, GTK_WIDGET(l->data));
}

void AlignBoxUnrealize(GtkWidget* Widget) {
    for (GList* l = Self(Widget)->Children; l; l = l->next)
        DropFloatWindow(Widget, GTK_WIDGET(l->data));
    GTK_WIDGET_CLASS(norvane_align_box_parent_class)->unrealize(Widget);
}

void AlignBoxMap(GtkWidget* Widget) {
    GTK_WIDGET_CLASS(norvane_align_box_parent_class)->map(Widget);
    for (GList* l = Self(Widget)->Children; l; l = l->next) {
        auto* child = GTK_WIDGET(l->data);
        if (GdkWindow* window = FloatWindowOf(child); window && gtk_widget_get_visible(child)) {
            gdk_window_show(window);
            gdk_window_raise(window);
        }
    }
}

void AlignBoxUnmap(GtkWidget* Widget) {
    for (GList* l = Self(Widget)->Children; l; l = l->next)
        if (GdkWindow* window = FloatWindowOf(GTK_WIDGET(l->data)))
            gdk_window_hide(window);
    GTK_WIDGET_CLASS(norvane_align_box_parent_class)->unmap(Widget);
}

gboolean AlignBoxDraw(GtkWidget* Widget, cairo_t* Cairo) {
    auto* self = Self(Widget);
    // The background belongs to the box's own window, not to its floating
    // children's windows.
    if (self->HasBackground && gtk_cairo_should_draw_window(Cairo, gtk_widget_get_window(Widget))) {
        gdk_cairo_set_source_rgba(Cairo, &self->Background);
        cairo_paint(Cairo);
    }
    return GTK_WIDGET_CLASS(norvane_align_box_parent_class)->draw(Widget, Cairo);
}

// Focus: children first; a box marked to take focus takes it itself when no
// child can (an empty host), and never while the focus is inside it.
gboolean AlignBoxFocus(GtkWidget* Widget, GtkDirectionType Direction) {
    auto* parentClass = GTK_WIDGET_CLASS(norvane_align_box_parent_class);
    if (!g_object_get_data(G_OBJECT(Widget), "norvane-takes-focus"))
        return parentClass->focus(Widget, Direction);
    if (gtk_widget_has_focus(Widget))
        return FALSE;
    bool inside = gtk_container_get_focus_child(GTK_CONTAINER(Widget)) != nullptr;
    gtk_widget_set_can_focus(Widget, FALSE);
    gboolean moved = parentClass->focus(Widget, Direction);
    gtk_widget_set_can_focus(Widget, TRUE);
    if (moved || inside)
        return moved;
    gtk_widget_grab_focus(Widget);
    return TRUE;
}

void AlignBoxFinalize(GObject* Object) {
    g_list_free(Self(Object)->Children);
    G_OBJECT_CLASS(norvane_align_box_parent_class)->finalize(Object);
}

void norvane_align_box_class_init(NorvaneAlignBoxClass* Class) {
    auto* objectClass = G_OBJECT_CLASS(Class);
    objectClass->finalize = AlignBoxFinalize;
    auto* widgetClass = GTK_WIDGET_CLASS(Class);
    widgetClass->get_preferred_width = AlignBoxPreferredWidth;
    widgetClass->get_preferred_height = AlignBoxPreferredHeight;
    widgetClass->size_allocate = AlignBoxSizeAllocate;
    widgetClass->realize = AlignBoxRealize;
    widgetClass->unrealize = AlignBoxUnrealize;
    widgetClass->map = AlignBoxMap;
    widgetClass->unmap = AlignBoxUnmap;
    widgetClass->draw = AlignBoxDraw;
    widgetClass->focus = AlignBoxFocus;
    auto* containerClass = GTK_CONTAINER_CLASS(Class);
    containerClass->add = AlignBoxAdd;
    containerClass->remove = AlignBoxRemove;
    containerClass->forall = AlignBoxForall;
    containerClass->child_type = AlignBoxChildType;
    gtk_widget_class_set_css_name(widgetClass, "norvane-alignbox");
}

void norvane_align_box_init(NorvaneAlignBox* Box) {
    gtk_widget_set_has_window(GTK_WIDGET(Box), FALSE);
    Box->Children = nullptr;
    Box->HasBackground = FALSE;
}

} // namespace

namespace Norvane::Platform::Ui::Gtk {

GtkWidget* NewAlignBox() {
    EnsureToolkit();
    return GTK_WIDGET(g_object_new(norvane_align_box_get_type(), nullptr));
}

bool IsAlignBox(GtkWidget* Widget) {
    return Widget && G_TYPE_CHECK_INSTANCE_TYPE(Widget, norvane_align_box_get_type());
}

void AlignBoxSetTakesFocus(GtkWidget* Box, bool Takes) {
    g_object_set_data(G_OBJECT(Box), "norvane-takes-focus", Takes ? GINT_TO_POINTER(1) : nullptr);
    gtk_widget_set_can_focus(Box, Takes);
}

void AlignBoxSetBackground(GtkWidget* Box, bool Has, TRgb Rgb) {
    if (!IsAlignBox(Box))
        return;
    auto* self = Self(Box);
    self->HasBackground = Has;
    self->Background = GdkRGBA{Rgb.R / 255.0, Rgb.G / 255.0, Rgb.B / 255.0, 1.0};
    gtk_widget_queue_draw(Box);
}

} // namespace Norvane::Platform::Ui::Gtk
