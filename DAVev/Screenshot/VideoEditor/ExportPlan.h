#pragma once

#include "DAVev/Screenshot/VideoEditor/ExportPipeline.h"
#include "DAVev/Screenshot/VideoEditor/VideoAnnotation.h"
#include "Platform/Media/MovieAssets.h"

#include <QCoro/QCoroTask>
#include <QSize>
#include <QString>

#include <variant>
#include <vector>

namespace tavrix {

// Turns one Save request into a movie file. The file is written under a hidden partial name
// beside the destination and moved to the destination's name only when complete, numbered
// ("name (2).mov") when the name is taken: a file the export did not make is never touched.
class ExportPlan {
public:
    struct Request {
        ExportRange range;
        std::vector<VideoAnnotation> annotations;
        QString sourcePath;
        QString destination;
        platform::MediaFileType fileType = platform::MediaFileType::mov;
        bool separateAudioTracks = false;
    };
    struct Saved {
        QString path;
    };
    struct Failed {
        QString reason;
    };
    using Result = std::variant<Saved, Failed>;

    ExportPlan(platform::MovieAssets &assets, ExportPipeline &pipeline);

    // On the main thread. A failure is logged and its partial file removed.
    QCoro::Task<Result> run(Request request);

    struct Split {
        std::vector<VideoAnnotation> mosaics;
        std::vector<VideoAnnotation> others;
    };
    // Both in list order.
    static Split split(const std::vector<VideoAnnotation> &annotations);
    // "export pixel=WxH annos=N pts=x,y x,y | x,y …", every coordinate to three places.
    static QString pixelLogLine(const std::vector<VideoAnnotation> &annotations, QSize pixelSize);

private:
    QCoro::Task<Result> write(Request request, QString partial);
    static Failed fail(const QString &reason, const QString &partial);
    // What is wrong with the movie just written, read back as a player would: no picture, or a
    // picture of another length than `pictureSeconds` (when that is known); none when it is sound.
    QCoro::Task<std::optional<QString>> faultOfWritten(QString path, std::optional<double> pictureSeconds);
    // How long the written picture must last: the span of the take's own picture.
    static std::optional<double> expectedPictureSeconds(const ExportRange &range, const platform::MovieInfo &take);

    platform::MovieAssets &m_assets;
    ExportPipeline &m_pipeline;
};

} // namespace tavrix
