<?xml version="1.0" encoding="UTF-8"?>
<!-- Renders a recordset persisted as XML (rowset schema with z:row elements)
     as an HTML table: one header row of field names, one row per record.
     The program puts the result set's title in place of the title below in
     the copy it makes beside each published XML file. A field whose name is
     not an XML name is stored under a made-up attribute name with its own
     name in rs:name, which the header shows. -->
<xsl:stylesheet version="1.0"
    xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:s="uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882"
    xmlns:rs="urn:schemas-microsoft-com:rowset"
    xmlns:z="#RowsetSchema"
    exclude-result-prefixes="s rs z">
  <xsl:output method="html" encoding="UTF-8"/>
  <xsl:template match="/">
    <html>
      <head>
        <title>RowsetSchema</title>
        <style>
          table { border-collapse: collapse; font-family: sans-serif; font-size: 10pt; }
          th, td { border: 1px solid #999; padding: 2px 6px; }
          th { background: #ddd; }
        </style>
      </head>
      <body>
        <table>
          <tr>
            <xsl:for-each select="xml/s:Schema/s:ElementType/s:AttributeType">
              <th>
                <xsl:choose>
                  <xsl:when test="@rs:name"><xsl:value-of select="@rs:name"/></xsl:when>
                  <xsl:otherwise><xsl:value-of select="@name"/></xsl:otherwise>
                </xsl:choose>
              </th>
            </xsl:for-each>
          </tr>
          <xsl:variable name="fields" select="xml/s:Schema/s:ElementType/s:AttributeType"/>
          <xsl:for-each select="xml/rs:data/z:row | xml/rs:data/rs:insert/z:row">
            <xsl:variable name="row" select="."/>
            <tr>
              <xsl:for-each select="$fields">
                <xsl:variable name="name" select="@name"/>
                <td><xsl:value-of select="$row/@*[name() = $name]"/></td>
              </xsl:for-each>
            </tr>
          </xsl:for-each>
        </table>
      </body>
    </html>
  </xsl:template>
</xsl:stylesheet>
