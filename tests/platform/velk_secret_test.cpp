// Database passwords by reference: the facility's secrets file read, refused
// when others may read it, and written when a password is moved into it.
#include "velk_scratchFacility.h"
#include "velk_secret.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// A facility of its own for each case: its secrets file lies in config/.
class velk_secretTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp() keeps the test body from running, so no case goes on without a
    // facility of its own.
    void SetUp() override { ASSERT_TRUE(root.isValid()); }
    // Replaces the whole file, by default readable and writable by its owner only. A failed ASSERT
    // leaves just this helper; the calling test goes on.
    void writeSecrets(const QByteArray& text, QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner)
    {
        QFile out(velk_secretsFile());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(text);
        out.close();
        // Set explicitly, so that neither the umask nor the mode of an earlier file decides what
        // the test sees.
        ASSERT_TRUE(out.setPermissions(permissions));
    }

    velk_scratchFacility root;
};

TEST_F(velk_secretTest, APasswordIsItselfOrTheSecretItNames)
{
    EXPECT_EQ(velk_secretsFile(), root.path() + "/facility/config/secrets");
    // One line for each reading rule: "#" starts a comment, the value begins after the first "="
    // and may hold more of them, a carriage return at the end is dropped, and blanks are trimmed
    // from the name but kept in the value.
    writeSecrets("# the facility's database passwords\nlogdb=s3cret=with=equals\r\ndevices.main = spaced \n");
    const QString file = velk_secretsFile();
    const struct
    {
        const char* password;
        bool resolves;
        QString resolved;
        QString problem;
    } cases[] = {
        {"plain", true, "plain", {}},
        {"", true, "", {}},
        {"secret:logdb", true, "s3cret=with=equals", {}},
        {"secret:devices.main", true, " spaced ", {}},
        {"secret:nosuch", false, {}, "Password=secret:nosuch: the secrets file " + file + " holds no secret \"nosuch\""},
        // Not a reference: a password that happens to begin so.
        {"secret:two words", true, "secret:two words", {}},
        {"secret:", true, "secret:", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.password);
        QString resolved, problem;
        EXPECT_EQ(velk_resolvePassword(c.password, &resolved, &problem), c.resolves);
        EXPECT_EQ(resolved, c.resolved);
        EXPECT_EQ(problem, c.problem);
        // A message may name the secret and the file, but not show what the file holds.
        EXPECT_FALSE(problem.contains("s3cret"));
    }
    EXPECT_TRUE(velk_isSecretReference("secret:logdb"));
    EXPECT_FALSE(velk_isClearPassword("secret:logdb"));
    // An empty password resolves to itself like "plain", yet does not count as a clear one.
    EXPECT_FALSE(velk_isClearPassword(""));
    EXPECT_TRUE(velk_isClearPassword("plain"));
}

TEST_F(velk_secretTest, ASecretsFileOthersMayReadOrNoneAtAllResolvesNothing)
{
    const QString file = velk_secretsFile();
    QString resolved, problem;
    // Has to come before the first writeSecrets(), while the new facility has no secrets file.
    EXPECT_FALSE(velk_resolvePassword("secret:logdb", &resolved, &problem));
    EXPECT_EQ(problem, "Password=secret:logdb: there is no secrets file " + file);

    // One extra permission at a time, so each must be enough for a refusal. The file does hold
    // "logdb", so nothing but the permissions can be the reason.
    for (const QFile::Permission other : {QFile::ReadGroup, QFile::ReadOther, QFile::WriteOther}) {
        writeSecrets("logdb=s3cret\n", QFile::ReadOwner | QFile::WriteOwner | other);
        // Otherwise the message of the round before could satisfy the comparison.
        problem.clear();
        EXPECT_FALSE(velk_resolvePassword("secret:logdb", &resolved, &problem));
        EXPECT_EQ(problem, "Password=secret:logdb: the secrets file " + file
                               + " may be read by others; it must be readable by its owner only");
    }
}

TEST_F(velk_secretTest, AStoredSecretReplacesItsLineAndKeepsTheOthers)
{
    QString problem;
    // The first makes the file, for its owner only.
    ASSERT_TRUE(velk_storeSecret("logdb", "first", &problem)) << problem.toStdString();
    EXPECT_EQ(QFile::permissions(velk_secretsFile()) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
    writeSecrets("# kept\nlogdb=first\nother=x\n");
    // A known name is replaced where it stands, between the comment and "other"; the new name
    // below goes to the end.
    ASSERT_TRUE(velk_storeSecret("logdb", "second", &problem)) << problem.toStdString();
    ASSERT_TRUE(velk_storeSecret("devices_grid", "third", &problem)) << problem.toStdString();
    QFile in(velk_secretsFile());
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    EXPECT_EQ(in.readAll(), "# kept\nlogdb=second\nother=x\ndevices_grid=third\n");
    QString resolved;
    // velk_secretReference() must build the very form that velk_resolvePassword() looks up.
    EXPECT_TRUE(velk_resolvePassword(velk_secretReference("devices_grid"), &resolved, &problem));
    EXPECT_EQ(resolved, "third");

    // The same rule for names makes "secret:two words" a plain password rather than a reference.
    EXPECT_FALSE(velk_storeSecret("two words", "x", &problem));
    EXPECT_EQ(problem, "\"two words\" cannot be kept as a secret: a name holds letters, digits, _, - and . only");
}

}  // namespace
