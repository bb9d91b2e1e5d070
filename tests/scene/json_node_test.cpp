// JSON nodes keep the line each value stood on.
#include <gtest/gtest.h>

#include "platform/scene/json_node.h"

using namespace engine;

// Parses small texts and checks the line kept with each value or error, counting from 1, and that
// 1 is marked integral while 2.5 is not. Lookups dereference the result of find directly, so a
// failed parse has to end the test first.
TEST(JsonNodeTest, ValuesRememberTheirLines) {
    const char* text = "{\n  \"a\": 1,\n  \"b\": [\n    true,\n    \"x\"\n  ],\n  \"c\": 2.5\n}\n";
    JsonParseResult r = parseJson(text);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.root.find("a")->line, 2);
    EXPECT_EQ(r.root.find("b")->items[0].line, 4);
    EXPECT_EQ(r.root.find("b")->items[1].line, 5);
    EXPECT_EQ(r.root.find("c")->line, 7);
    EXPECT_TRUE(r.root.find("a")->integral);
    EXPECT_FALSE(r.root.find("c")->integral);
}

// A repeated key is reported at its second use, and text that ends too early at the line where it
// ends, which is 1 for empty input.
TEST(JsonNodeTest, ErrorsNameTheirLine) {
    struct Case {
        const char* text;
        int line;
        const char* words;
    } cases[] = {
        {"{\n  \"a\": 1,\n  \"b\": }\n", 3, "syntax error"},
        {"{\n  \"a\": 1,\n  \"a\": 2\n}", 3, "appears twice"},
        {"{\n  \"a\": [1, 2\n", 3, "syntax error"},
        {"", 1, "syntax error"},
    };
    for (const Case& c : cases) {
        JsonParseResult r = parseJson(c.text);
        EXPECT_FALSE(r.ok) << c.text;
        EXPECT_EQ(r.errorLine, c.line) << c.text << ": " << r.error;
        EXPECT_NE(r.error.find(c.words), std::string::npos) << r.error;
    }
}
