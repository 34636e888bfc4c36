#pragma once

#include <QByteArray>
#include <QWidget>

#include <optional>

class QWebEngineProfile;
class QWebEngineView;

namespace brevanto {

class EnvironmentFileSchemeHandler;
class FilesManager;

// An HTML file of the workspace, rendered dark. The page and its relative images, scripts and
// style sheets come through "env-file" from the preview's environment; the view runs in an
// off-the-record profile of its own that lets nothing else load, so a page can show workspace
// files but never send them anywhere. Clicked links leave through the one outside opener.
class HTMLPreviewView : public QWidget {
    Q_OBJECT
public:
    HTMLPreviewView(const QByteArray &htmlData, std::optional<QString> environmentId, std::optional<QString> basePath,
                    FilesManager &files, QWidget *parent = nullptr);
    ~HTMLPreviewView() override;

    QWebEngineView *webView() const { return m_view; }
    // The address the page was loaded from.
    QUrl pageUrl() const;

private:
    QWebEngineProfile *m_profile;
    QWebEngineView *m_view;
    EnvironmentFileSchemeHandler *m_handler = nullptr;
};

} // namespace brevanto
