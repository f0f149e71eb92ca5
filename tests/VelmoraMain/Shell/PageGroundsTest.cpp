// Lists lie on their cards: a scrolling list paints no ground of its own, so
// the card (or the window) shows under its rows. QScrollArea::setWidget()
// turns the content's background filling on, which painted a flat slab over
// the card.
#include "Model/Model.h"
#include "Shell/PageTable.h"
#include "VelmoraMain/Doubles/TestFacilities.h"

#include <QScrollArea>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace velmora {
namespace {

// Every scrolling area of the page whose content or viewport fills a ground.
std::vector<std::string> filledGrounds(QWidget& page) {
    std::vector<std::string> filled;
    for (const QScrollArea* scroll : page.findChildren<QScrollArea*>()) {
        const QWidget* content = scroll->widget();
        if (scroll->viewport()->autoFillBackground()) filled.push_back("viewport");
        if (content && content->autoFillBackground())
            filled.push_back(content->metaObject()->className() + std::string(" ") + content->objectName().toStdString());
    }
    if (auto* self = qobject_cast<QScrollArea*>(&page); self && self->widget() && self->widget()->autoFillBackground())
        filled.push_back("the page's own content");
    return filled;
}

TEST(PageGrounds, ListsShowTheirCardThrough) {
    test::TestFacilities doubles;
    Model model(nullptr, doubles.facilities("/nonexistent/home"));
    const auto check = [&](Section section, const char* state) {
        const PageFactory factory = pageFactory(section);
        if (!factory) return;
        QWidget window;
        QWidget* page = factory(model, &window);
        EXPECT_EQ(filledGrounds(*page), std::vector<std::string>{}) << rawValue(section) << " " << state;
    };
    for (Section section : {Section::smart, Section::overview, Section::monitor, Section::system, Section::updates,
                            Section::exclusions, Section::test, Section::protection})
        check(section, "at first");
    model.setScanned(true);
    check(Section::smart, "after a scan");
}

} // namespace
} // namespace velmora
