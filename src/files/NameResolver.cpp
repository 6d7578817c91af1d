#include "NameResolver.h"

#include "FileNameCase.h"
#include "FileOpening.h"
#include "FolderListings.h"

#include <QDir>

#include <deque>
#include <optional>
#include <vector>

QString InFolder(const QString& folder, const QString& name, QChar separator)
{
    if (folder.endsWith(u'/') || folder.endsWith(separator))
        return folder + name;
    return folder + separator + name;
}

QString EntryInOtherCase(const OpenFolder& folder, const QString& part, FileRole role,
                         const QString& shown, FolderListings* listings)
{
    QString reason;
    std::optional<QStringList> listed;
    const QStringList* names = nullptr;
    if (listings)
        names = listings->sameIgnoringCase(folder, part, reason);
    else if ((listed = folder.names(reason)))
        names = &*listed;
    if (!names)
        Refuse(role, shown, reason);
    QStringList found;
    for (const QString& name : *names) {
        // Listed under its own name, yet not there when it was opened: gone meanwhile, and no
        // twin of itself.
        if (name == part)
            continue;
        if (SameNameIgnoringCase(name, part))
            found.append(name);
    }
    if (found.size() > 1)
        throw CaseTwinsFailure(part, found, role, shown);
    return found.isEmpty() ? QString() : found.first();
}

FileFailure CaseTwinsFailure(const QString& part, QStringList found, FileRole role,
                             const QString& shown)
{
    found.sort();
    for (QString& name : found)
        name = Quoted(name);
    return FileFailure(FailureCode::PathFileAccessError, role, shown,
                       QStringLiteral("there is no %1, and %2 differ from it only in letter "
                                      "case, so which one is meant is unclear")
                           .arg(Quoted(part), found.join(QStringLiteral(", "))));
}

namespace
{

using Folder = std::shared_ptr<const OpenFolder>;

// One name still to be walked: one of the names given, or a part of a link's text.
struct Step {
    QString name;
    bool fromLink = false; // the path shown names the link instead
};

// What looking for one part came to.
struct Part {
    QString name; // the name it was found by
    FolderEntry entry;
    Folder folder;                    // a folder entered
    std::shared_ptr<OpenedFile> file; // the last part, opened
};

class Walker
{
public:
    Walker(Folder start, WalkBounds bounds, WalkEnd end, FileRole role, const QString& shown,
           FolderListings* listings)
        : bounds_(bounds), end_(end), role_(role), shown_(shown), listings_(listings)
    {
        if (!start || !start->isOpen())
            throw FileFailure(FailureCode::PathFileAccessError, role, shown,
                              QStringLiteral("the folder it lies in was not opened"));
        result_.path = start->path();
        top_ = start->identity();
        trail_.push_back(std::move(start));
    }

    WalkResult run(const QStringList& parts)
    {
        for (const QString& part : parts)
            todo_.push_back({part, false});
        while (!todo_.empty()) {
            const Step step = todo_.front();
            todo_.pop_front();
            if (step.name.isEmpty() || step.name == u".")
                continue;
            if (step.name == u"..") {
                goUp();
                continue;
            }
            if (takeStep(step))
                return std::move(result_);
        }
        missing(); // an empty name: no file
    }

private:
    const OpenFolder& here() const { return *trail_.back(); }
    bool last() const { return todo_.empty(); }

    // One part looked for in the folder at hand; true when it was the last entry of the walk.
    bool takeStep(const Step& step)
    {
        // Beyond the catalogue, on the way of an absolute link's text back into it, only
        // folders are passed: nothing there is opened as a file, nor listed.
        if (outside_ && last())
            leadsOut(step);
        Part part = lookFor(step);
        if (outside_ && part.entry.kind != FolderEntry::Folder)
            leadsOut(step);
        switch (part.entry.kind) {
        case FolderEntry::Missing:
            if (step.fromLink && end_ == WalkEnd::LookOnly && last())
                throw FileFailure(FailureCode::FileNotFound, role_, shown_,
                                  QStringLiteral("it is a link to %1, where there is no file")
                                      .arg(Quoted(linkText_)));
            if (step.fromLink)
                throw FileFailure::missingBehindLink(role_, shown_, lastLink_);
            if (end_ == WalkEnd::LookOnly && last())
                return finish(step, std::move(part));
            missing();
        case FolderEntry::Refused:
            Refuse(role_, shown_, part.entry.reason);
        case FolderEntry::Other:
            if (end_ == WalkEnd::LookOnly && last())
                return finish(step, std::move(part));
            Refuse(role_, shown_,
                   QStringLiteral("it is %1, not a regular file").arg(part.entry.reason));
        case FolderEntry::RegularFile:
            if (!last())
                missing(); // a file where a folder should be
            return finish(step, std::move(part));
        case FolderEntry::Folder:
            if (last()) {
                if (end_ == WalkEnd::LookOnly)
                    return finish(step, std::move(part));
                Refuse(role_, shown_, QStringLiteral("a folder stands in its place"));
            }
            enter(step, std::move(part));
            return false;
        case FolderEntry::Link:
            follow(step, part);
            return false;
        }
        return false;
    }

    // The name as written first: where every name is exact, one look is all it costs. Only the
    // names a catalogue gives are found in another letter case, not a link's text of the
    // player's, which names its target as the system does.
    Part lookFor(const Step& step)
    {
        Part part;
        part.name = step.name;
        const bool otherCase = !outside_ && (bounds_ == WalkBounds::Catalogue || !step.fromLink);
        for (int attempt = 0; attempt < 2; ++attempt) {
            open(part);
            if (part.entry.kind != FolderEntry::Missing || attempt == 1 || !otherCase)
                break;
            const QString other = EntryInOtherCase(here(), step.name, role_, shown_, listings_);
            if (other.isEmpty())
                break;
            part.name = other;
            result_.exactName = false;
        }
        return part;
    }

    // Opens the entry `part.name` of the folder at hand as what the walk needs it for: a
    // folder on the way, the file at its end, or only a look, and says what it is.
    void open(Part& part)
    {
        if (!last()) {
            part.folder = std::make_shared<OpenFolder>(here().folder(part.name, part.entry));
        } else if (end_ == WalkEnd::OpenFile) {
            part.file = here().file(part.name, part.entry);
        } else {
            part.entry = here().look(part.name);
        }
    }

    bool finish(const Step& step, Part part)
    {
        if (part.entry.kind == FolderEntry::RegularFile && bounds_ == WalkBounds::Catalogue &&
            part.entry.identity.names > 1 && !here().playersOwn(part.entry))
            throw FileFailure(FailureCode::UntrustedLink, role_, shown_,
                              QStringLiteral("the file has %1 names (hard links), and another "
                                             "user could have given it one here; ZRV reads a "
                                             "file of several names only when it is its own "
                                             "user's, and never as root")
                                  .arg(part.entry.identity.names));
        record(step, part.name);
        result_.folder = trail_.back();
        result_.name = part.name;
        result_.entry = part.entry;
        result_.file = std::move(part.file);
        return true;
    }

    void enter(const Step& step, Part part)
    {
        if (bounds_ == WalkBounds::PlayersLinks && step.fromLink &&
            !here().onlyPlayerCouldPut(part.entry))
            untrusted(QStringLiteral("the folder %1 on the way of the link %2 is one another "
                                     "user could have put there; ZRV passes through no folder "
                                     "but its own user's or root's")
                          .arg(Quoted(part.name), Quoted(lastLink_)));
        record(step, part.name);
        trail_.push_back(std::move(part.folder));
        if (outside_ && trail_.back()->identity().known &&
            trail_.back()->identity().device == top_.device &&
            trail_.back()->identity().inode == top_.inode) {
            // Back in the catalogue folder by the path from the top: it goes on from there as
            // any name inside it does.
            outside_ = false;
            Folder top = trail_.back();
            trail_.clear();
            trail_.push_back(std::move(top));
        }
    }

    void follow(const Step& step, const Part& part)
    {
        if (!step.fromLink)
            lastLink_ = part.name;
        const FolderEntry& link = part.entry;
        // Windows tells neither a link's owner nor its text here: such a link is never followed.
        if (link.linkTarget.isEmpty())
            untrusted(QStringLiteral("%1 is a link whose target the system does not tell, and "
                                     "ZRV follows none such")
                          .arg(Quoted(part.name)));
        if (bounds_ == WalkBounds::PlayersLinks && !here().onlyPlayerCouldPut(link))
            untrusted(QStringLiteral("%1 is a link of another user's, or one another user could "
                                     "have put there, to %2; ZRV follows no link but those only "
                                     "its own user or root could have made")
                          .arg(Quoted(part.name), Quoted(link.linkTarget)));
        if (++links_ > MostLinks)
            Refuse(role_, shown_, QStringLiteral("it leads through too many links"));
        result_.throughLink = true;
        linkText_ = link.linkTarget;
        record(step, part.name);
        const QStringList targetParts = link.linkTarget.split(u'/');
        for (auto text = targetParts.crbegin(); text != targetParts.crend(); ++text)
            todo_.push_front({*text, true});
        if (link.linkTarget.startsWith(u'/'))
            fromTheTop(step);
    }

    // A link's text that starts at the top of the system: in the catalogue it may only lead
    // back into the catalogue folder, judged by the folders' identities, not by their paths.
    void fromTheTop(const Step& step)
    {
        FolderEntry entry;
        auto top = std::make_shared<OpenFolder>(OpenFolder::atPath(QStringLiteral("/"), entry));
        if (!top->isOpen())
            Refuse(role_, shown_, entry.reason);
        trail_.clear();
        trail_.push_back(std::move(top));
        if (bounds_ == WalkBounds::Catalogue) {
            outside_ = true;
            if (last())
                leadsOut(step);
        }
    }

    void goUp()
    {
        if (bounds_ == WalkBounds::Catalogue && !outside_) {
            if (trail_.size() > 1) {
                trail_.pop_back();
                return;
            }
            leadsOut({});
        }
        if (trail_.size() > 1) {
            trail_.pop_back();
            return;
        }
        FolderEntry entry;
        auto up = std::make_shared<OpenFolder>(here().parent(entry));
        if (!up->isOpen())
            Refuse(role_, shown_, entry.reason);
        if (bounds_ == WalkBounds::PlayersLinks && !up->onlyPlayerCouldPut(entry))
            untrusted(QStringLiteral("the link %1 leads up into a folder another user could "
                                     "have put there")
                          .arg(Quoted(lastLink_)));
        trail_.back() = std::move(up);
    }

    // The path shown names the entries the names given lead to, a link by its own name.
    void record(const Step& step, const QString& name)
    {
        if (step.fromLink)
            return;
        result_.path = InFolder(result_.path, name);
        result_.parts.append(name);
    }

    [[noreturn]] void missing() const { throw FileFailure::missing(role_, shown_); }

    [[noreturn]] void untrusted(const QString& why) const
    {
        throw FileFailure(FailureCode::UntrustedLink, role_, shown_, why);
    }

    [[noreturn]] void leadsOut(const Step&) const
    {
        untrusted(QStringLiteral("%1 is a link that leads out of the catalogue's folder, and ZRV "
                                 "follows no link out of it, whoever made it")
                      .arg(Quoted(lastLink_)));
    }

    const WalkBounds bounds_;
    const WalkEnd end_;
    const FileRole role_;
    const QString& shown_;
    FolderListings* const listings_;
    FileIdentity top_;          // the folder the walk started in
    std::vector<Folder> trail_; // the folders walked, the one at hand last: ".." goes back up
    std::deque<Step> todo_;
    WalkResult result_;
    QString lastLink_;     // the name given of the link being followed
    QString linkText_;     // the text of the last link followed
    bool outside_ = false; // beyond the catalogue, on an absolute link's way back into it
    int links_ = 0;
};

} // namespace

WalkResult Walk(std::shared_ptr<const OpenFolder> start, const QStringList& parts,
                WalkBounds bounds, WalkEnd end, FileRole role, const QString& shown,
                FolderListings* listings)
{
    return Walker(std::move(start), bounds, end, role, shown, listings).run(parts);
}
