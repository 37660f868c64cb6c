#include "platform/gui/interaction.h"

#include <algorithm>
#include <cmath>

#include <imgui_internal.h>

namespace qb::gui {
namespace {

float distance(Vec2 a, Vec2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

bool is_primary_press(const fw::InputEvent& e) {
    return e.kind == fw::InputEvent::Kind::Button && e.pressed && e.button == fw::PointerButton::Primary;
}

bool ends_a_press(const fw::InputEvent& e) {
    return (e.kind == fw::InputEvent::Kind::Button && !e.pressed && e.button == fw::PointerButton::Primary) ||
           (e.kind == fw::InputEvent::Kind::ButtonCancelled && e.button == fw::PointerButton::Primary);
}

// Space or Enter going down, not repeated: a click on the focused control.
bool is_activation(const fw::InputEvent& e) {
    return e.kind == fw::InputEvent::Kind::Key && e.pressed && !e.repeat &&
           (e.key == fw::Key::Space || e.key == fw::Key::Enter);
}

}  // namespace

// 0 stands for "no control", so no text may hash to it.
Id make_id(std::string_view text) {
    const Id id = ImHashData(text.data(), text.size(), 0);
    return id != 0 ? id : 1;
}

Id make_id(std::string_view prefix, std::string_view name) {
    const Id id = ImHashData(name.data(), name.size(), make_id(prefix));
    return id != 0 ? id : 1;
}

const Interaction::Registered* Interaction::topmost(Vec2 p, bool pressable_only) const {
    for (auto it = previous_.rbegin(); it != previous_.rend(); ++it) {
        if (pressable_only && it->sense == Sense::Hover) continue;
        if (it->rect.contains(p)) return &*it;
    }
    return nullptr;
}

void Interaction::on_press(Vec2 p, double time) {
    const Registered* target = topmost(p, true);
    press_ = Press{target ? target->id : 0, target ? target->sense : Sense::Hover, p, time, false};
}

void Interaction::on_release(Vec2 p) {
    if (!press_) return;
    // A frame takes all the input since the last one, so a quick drag can
    // move and end within it, and can even begin there: the frame then
    // reports the drag's last movement up to the release as well as its end,
    // so the control follows the pointer to where it was let go.
    if (!press_->dragging && press_->sense == Sense::ClickAndDrag && distance(p, press_->origin) >= DRAG_THRESHOLD) {
        press_->dragging = true;
        drag_started_id_ = press_->id;
        drag_origin_ = press_->origin;
    }
    if (press_->dragging) {
        drag_stopped_id_ = press_->id;
        released_drag_ = Released{press_->id, p};
    } else if (press_->id != 0 && distance(p, press_->origin) < DRAG_THRESHOLD) {
        clicked_id_ = press_->id;
        click_pos_ = p;
        double_click_ = last_click_id_ == press_->id && press_->time - last_click_time_ < DOUBLE_CLICK_SECONDS &&
                        distance(press_->origin, last_click_origin_) <= DOUBLE_CLICK_DISTANCE;
        last_click_id_ = press_->id;
        // A third click starts a new pair rather than making a second double.
        last_click_time_ = double_click_ ? -1e9 : press_->time;
        last_click_origin_ = press_->origin;
    }
    press_.reset();
}

// Let go without a release that counts: a drag stops where it last was, and a
// press that was no drag yet comes to nothing.
void Interaction::on_cancel() {
    if (!press_) return;
    if (press_->dragging) drag_stopped_id_ = press_->id;
    press_.reset();
}

void Interaction::move_focus(bool backwards) {
    std::vector<Id> order;
    for (const Registered& r : previous_)
        if (r.sense != Sense::Hover) order.push_back(r.id);
    if (order.empty()) {
        focus_id_ = 0;
        return;
    }
    const auto at = std::find(order.begin(), order.end(), focus_id_);
    if (at == order.end()) {
        focus_id_ = backwards ? order.back() : order.front();
    } else if (backwards) {
        focus_id_ = at == order.begin() ? order.back() : *(at - 1);
    } else {
        focus_id_ = at + 1 == order.end() ? order.front() : *(at + 1);
    }
}

void Interaction::on_key(const fw::InputEvent& e) {
    if (!e.pressed) return;
    switch (e.key) {
        case fw::Key::Tab: move_focus(e.modifiers.shift); break;
        case fw::Key::Space:
        case fw::Key::Enter:
            // Holding the key down must not toggle a switch over and over.
            if (!e.repeat && focus_id_ != 0) activated_id_ = focus_id_;
            break;
        case fw::Key::Escape: focus_id_ = 0; break;
    }
}

std::size_t Interaction::begin_frame(std::span<const fw::InputEvent> events, double time) {
    time_ = time;
    scroll_ = {};
    clicked_id_ = 0;
    double_click_ = false;
    drag_started_id_ = 0;
    drag_stopped_id_ = 0;
    activated_id_ = 0;
    released_drag_.reset();

    std::size_t taken = 0;
    // Whether this frame has had its one outcome of a press (a release or a
    // let-go) or of a key (an activation): a second one is the next frame's.
    bool acted = false;
    for (const fw::InputEvent& e : events) {
        if (acted && (is_primary_press(e) || is_activation(e))) break;
        if (ends_a_press(e) || is_activation(e)) acted = true;
        ++taken;
        switch (e.kind) {
            case fw::InputEvent::Kind::PointerMoved: pointer_ = Vec2{e.x, e.y}; break;
            case fw::InputEvent::Kind::PointerLeft: pointer_.reset(); break;
            case fw::InputEvent::Kind::Wheel:
                scroll_.x += e.x;
                scroll_.y += e.y;
                break;
            case fw::InputEvent::Kind::Button:
                pointer_ = Vec2{e.x, e.y};
                if (e.button != fw::PointerButton::Primary) break;
                if (e.pressed) {
                    // The pointer has taken over; Space must not go on acting
                    // on a control the user no longer looks at.
                    focus_id_ = 0;
                    on_press(*pointer_, e.time.value_or(time));
                } else {
                    on_release(*pointer_);
                }
                break;
            case fw::InputEvent::Kind::Key: on_key(e); break;
            case fw::InputEvent::Kind::FocusLost: focus_id_ = 0; break;
            case fw::InputEvent::Kind::ButtonCancelled:
                if (e.button == fw::PointerButton::Primary) on_cancel();
                break;
        }
    }

    if (press_ && !press_->dragging && press_->sense == Sense::ClickAndDrag && pointer_ &&
        distance(*pointer_, press_->origin) >= DRAG_THRESHOLD) {
        press_->dragging = true;
        drag_started_id_ = press_->id;
        drag_origin_ = press_->origin;
    }

    if (press_) {
        hover_id_ = press_->id;
    } else if (pointer_) {
        const Registered* top = topmost(*pointer_, false);
        hover_id_ = top ? top->id : 0;
    } else {
        hover_id_ = 0;
    }
    if (hover_id_ != hover_since_id_ || !pointer_) {
        hover_since_id_ = pointer_ ? hover_id_ : 0;
        hover_since_ = time;
    }
    return taken;
}

Response Interaction::interact(const Rect& rect, Id id, Sense sense) {
    current_.push_back(Registered{id, rect, sense});
    Response r;
    r.id = id;
    r.rect = rect;
    r.sense = sense;
    const bool inside = pointer_ && rect.contains(*pointer_);
    if (press_) {
        r.hovered = inside && press_->id == id;
    } else {
        r.hovered = inside && (hover_id_ == id || hover_id_ == 0);
    }
    bool pointer_click = false;
    if (sense != Sense::Hover) {
        r.is_pointer_button_down_on = press_ && press_->id == id;
        pointer_click = clicked_id_ == id && rect.contains(click_pos_);
        r.double_clicked = pointer_click && double_click_;
        r.clicked = pointer_click || activated_id_ == id;
        r.has_focus = focus_id_ == id;
    }
    // A drag released in this frame is dragged up to the release as well.
    const bool released_here = released_drag_ && released_drag_->id == id;
    std::optional<Vec2> drag_pos = pointer_;
    if (released_here) drag_pos = released_drag_->at;
    if (sense == Sense::ClickAndDrag) {
        r.dragged = (press_ && press_->dragging && press_->id == id) || released_here;
        r.drag_started = r.dragged && drag_started_id_ == id;
        r.drag_stopped = drag_stopped_id_ == id;
        if (r.dragged && drag_pos) {
            if (r.drag_started) {
                r.drag_delta = *drag_pos - drag_origin_;
            } else if (pointer_at_last_frame_) {
                r.drag_delta = *drag_pos - *pointer_at_last_frame_;
            }
        }
    }
    if (pointer_click) {
        r.interact_pointer_pos = click_pos_;
    } else if ((r.dragged || r.drag_stopped || r.is_pointer_button_down_on) && drag_pos) {
        r.interact_pointer_pos = drag_pos;
    }
    return r;
}

void Interaction::end_frame() {
    registrations_changed_ = current_ != previous_;
    previous_.swap(current_);
    current_.clear();
    pointer_at_last_frame_ = pointer_;
}

std::optional<Rect> Interaction::focused_rect() const {
    if (focus_id_ == 0) return std::nullopt;
    for (const Registered& r : current_)
        if (r.id == focus_id_ && r.sense != Sense::Hover) return r.rect;
    return std::nullopt;
}

double Interaction::hovered_for(Id id) const { return id != 0 && id == hover_since_id_ ? time_ - hover_since_ : 0.0; }

}  // namespace qb::gui
