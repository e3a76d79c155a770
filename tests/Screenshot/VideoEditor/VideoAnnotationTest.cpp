#include "DAVev/Screenshot/VideoEditor/VideoAnnotation.h"
#include "DAVev/Screenshot/VideoEditor/VideoTool.h"
#include "tests/Support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace tavrix;

TEST(VideoTool, CasesInToolbarOrderWithRawValuesLabelsAndColour)
{
    struct Row {
        VideoTool tool;
        const char *raw;
        const char *key;
        bool color;
    };
    const std::vector<Row> rows{{VideoTool::select, "select", "annot.tool.select", false},
                                {VideoTool::rectangle, "rectangle", "annot.tool.rectangle", true},
                                {VideoTool::arrow, "arrow", "annot.tool.arrow", true},
                                {VideoTool::pen, "pen", "annot.tool.pen", true},
                                {VideoTool::text, "text", "annot.tool.text", true},
                                {VideoTool::mosaic, "mosaic", "annot.tool.mosaic", false}};
    const auto cases = allCases<VideoTool>();
    ASSERT_EQ(cases.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].raw);
        EXPECT_EQ(cases[i], rows[i].tool);
        EXPECT_EQ(rawValue(rows[i].tool), QString::fromUtf8(rows[i].raw));
        EXPECT_EQ(fromRawValue<VideoTool>(QString::fromUtf8(rows[i].raw)), rows[i].tool);
        EXPECT_EQ(labelKey(rows[i].tool), QString::fromUtf8(rows[i].key));
        EXPECT_EQ(supportsColor(rows[i].tool), rows[i].color);
    }
    EXPECT_FALSE(fromRawValue<VideoTool>(u"ellipse").has_value());
}

TEST(VideoAnnotation, RectSpansFirstAndLastPointInAnyCornerOrder)
{
    VideoAnnotation annotation;
    EXPECT_EQ(annotation.rect(), QRectF());
    EXPECT_EQ(annotation.bbox(), QRectF());
    annotation.points = {{0.6, 0.7}, {0.9, 0.1}, {0.2, 0.4}};
    EXPECT_EQ(annotation.rect(), QRectF(0.2, 0.4, 0.4, 0.3));
    const QRectF box = annotation.bbox();
    EXPECT_DOUBLE_EQ(box.left(), 0.2);
    EXPECT_DOUBLE_EQ(box.top(), 0.1);
    EXPECT_DOUBLE_EQ(box.right(), 0.9);
    EXPECT_DOUBLE_EQ(box.bottom(), 0.7);
}

TEST(VideoAnnotation, EqualityIsExactOverEveryField)
{
    VideoAnnotation a;
    a.kind = VideoAnnotation::Kind::text;
    a.points = {{0.25, 0.5}};
    a.text = QStringLiteral("hi");
    VideoAnnotation b = a;
    EXPECT_EQ(a, b);
    b.points[0].setX(0.25 + 1e-13); // QPointF's own comparison would call this equal
    EXPECT_NE(a, b);
    b = a;
    b.color.a = 0.5;
    EXPECT_NE(a, b);
    b = a;
    b.id = QUuid::createUuid();
    EXPECT_NE(a, b);
    EXPECT_NE(VideoAnnotation().id, VideoAnnotation().id);
}

TEST(VideoAnnotation, KindNames)
{
    EXPECT_EQ(VideoAnnotation::kindName(VideoAnnotation::Kind::rectangle), "rectangle");
    EXPECT_EQ(VideoAnnotation::kindName(VideoAnnotation::Kind::mosaic), "mosaic");
    EXPECT_EQ(VideoAnnotation::kindName(VideoAnnotation::Kind::pen), "pen");
}
