<?xml version="1.0" encoding="ISO-8859-1"?>
<!-- The settings page: one table per settings tab with items. Reads
     spots.xml beside settings.xml for the page head. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:import href="common.xsl"/>
<xsl:output method="html" encoding="ISO-8859-1" indent="yes"
            doctype-public="-//W3C//DTD HTML 4.01 Transitional//EN"/>

<xsl:template match="/tabs">
  <html>
    <xsl:call-template name="headstyle"><xsl:with-param name="title">Settings</xsl:with-param></xsl:call-template>
    <body>
      <xsl:call-template name="pagehead">
        <xsl:with-param name="exp" select="document('spots.xml', /)/experiment"/>
      </xsl:call-template>
      <h2>Settings</h2>
      <xsl:for-each select="tab[item]">
        <table class="grid" width="100%" style="margin-top: 8px">
          <tr><th colspan="3" style="background: #d8dce6; text-align: left"><xsl:value-of select="@name"/></th></tr>
          <tr><th>Title</th><th>Description</th><th>Value</th></tr>
          <xsl:for-each select="item">
            <tr>
              <td><xsl:call-template name="text"><xsl:with-param name="node" select="title"/></xsl:call-template></td>
              <td><xsl:call-template name="text"><xsl:with-param name="node" select="desc"/></xsl:call-template></td>
              <td><xsl:call-template name="text"><xsl:with-param name="node" select="value"/></xsl:call-template></td>
            </tr>
          </xsl:for-each>
        </table>
      </xsl:for-each>
    </body>
  </html>
</xsl:template>

</xsl:stylesheet>
